use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
#[doc = "between"]
#[repr(align(4))]
pub enum Reason {
    Unspecified = 0,
}

fn main() {}
