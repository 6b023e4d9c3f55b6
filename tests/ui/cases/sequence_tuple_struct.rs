use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct Name(#[asn1(type = "UTF8String")] pub Option<Vec<u8>>);

fn main() {}
