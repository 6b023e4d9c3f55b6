use tavrin_derive::Enumerated;

#[derive(Enumerated)]
pub struct Reason {
    code: u8,
}

fn main() {}
