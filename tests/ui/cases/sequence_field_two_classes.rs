use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    #[asn1(context_specific = "0", application = "0")]
    a: u8,
}

// Across two attributes, after the other keys.
#[derive(Sequence)]
pub struct T {
    #[asn1(private = "1")]
    #[asn1(tag_mode = "IMPLICIT", context_specific = "1")]
    b: u8,
}

fn main() {}
