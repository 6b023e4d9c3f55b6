use tavrin_derive::Sequence;

#[derive(Sequence)]
#[asn1(tag_mode = "Implicit")]
pub struct S {
    a: u8,
}

fn main() {}
