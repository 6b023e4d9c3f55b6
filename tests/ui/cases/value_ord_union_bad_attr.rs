use tavrin_derive::ValueOrd;

// The item's attributes are read before its kind is looked at.
#[derive(ValueOrd)]
#[asn1(tag_mode = "Implicit")]
pub union Bits {
    byte: u8,
}

fn main() {}
