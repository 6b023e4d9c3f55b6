use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub struct S {
    #[asn1(optional = true)]
    a: Option<u8>,
}

fn main() {}
