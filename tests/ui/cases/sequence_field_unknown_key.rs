use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(context_specific = "0", Type = "UTF8String")]
    a: u8,
}

fn main() {}
