use tavrin_derive::Sequence;

#[derive(Sequence)]
pub union Bits {
    a: u8,
    b: i8,
}

fn main() {}
