use tavrin_derive::Enumerated;

const TWO: u8 = 2;

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
pub enum Reason {
    Unspecified = 0,
    KeyCompromise = 1 + 0,
}

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
pub enum Other {
    Named = TWO,
}

fn main() {}
