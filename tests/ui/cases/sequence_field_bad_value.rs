use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(context_specific = "31")]
    a: u8,
}

fn main() {}
