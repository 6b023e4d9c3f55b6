use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1]
    a: u8,
}

fn main() {}
