use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub struct Serial(#[asn1(type = "Utf8String")] pub u32, u8);

fn main() {}
