use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub union Bits {
    byte: u8,
    word: u16,
}

fn main() {}
