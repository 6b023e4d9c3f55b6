use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub struct S {
    #[asn1(default = "Default::default()")]
    a: u8,
}

fn main() {}
