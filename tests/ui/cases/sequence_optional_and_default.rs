use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(context_specific = "0", optional = "true", default = "Default::default")]
    flag: bool,
}

fn main() {}
