use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(default = "no_such_fn")]
    a: u8,
}

fn main() {}
