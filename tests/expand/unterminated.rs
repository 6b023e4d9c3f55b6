use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S {
    a: u8,
}

pub const TEXT: &str = "never closed;
