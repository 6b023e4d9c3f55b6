use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[repr(i32)]
pub enum Reason {
    Unspecified = 0,
}

#[derive(Enumerated, Clone, Copy)]
#[repr(u64)]
pub enum Wide {
    Unspecified = 0,
}

fn main() {}
