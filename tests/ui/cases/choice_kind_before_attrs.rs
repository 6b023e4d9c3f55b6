use tavrin_derive::Choice;

#[derive(Choice)]
#[asn1(tag_mode = "bogus")]
pub union Bits {
    a: u8,
}

fn main() {}
