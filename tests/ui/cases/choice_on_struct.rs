use tavrin_derive::Choice;

#[derive(Choice)]
pub struct Time {
    utc: u32,
}

fn main() {}
