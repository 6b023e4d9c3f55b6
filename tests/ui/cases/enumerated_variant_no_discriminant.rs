use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
pub enum Reason {
    Unspecified = 0,
    KeyCompromise,
}

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
pub enum Shaped {
    #[allow(dead_code)]
    Tuple(u8),
}

fn main() {}
