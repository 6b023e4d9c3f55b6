use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(default = "Default::default()")]
    a: u8,
}

fn main() {}
