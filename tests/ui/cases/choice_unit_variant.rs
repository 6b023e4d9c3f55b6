use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    A(u8),
    Nothing,
}

fn main() {}
