use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    Pair(u8, bool),
}

fn main() {}
