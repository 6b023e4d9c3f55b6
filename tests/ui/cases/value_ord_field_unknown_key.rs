use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub struct S {
    a: u8,
    #[asn1(context_specific = "0", asn1_type = "UTF8String")]
    b: u8,
}

fn main() {}
