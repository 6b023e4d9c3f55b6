use tavrin_derive::Sequence;

// The kind is checked before the item attributes are read.
#[derive(Sequence)]
#[asn1(type = "UTF8String")]
pub enum E {
    A(u8),
}

fn main() {}
