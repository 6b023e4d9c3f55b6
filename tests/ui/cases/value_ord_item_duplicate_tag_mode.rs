use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
#[asn1(tag_mode = "EXPLICIT")]
#[asn1(tag_mode = "EXPLICIT")]
pub struct S {
    a: u8,
}

fn main() {}
