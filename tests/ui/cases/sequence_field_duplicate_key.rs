use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(optional = "false")]
    #[asn1(optional = "true")]
    a: Option<u8>,
}

fn main() {}
