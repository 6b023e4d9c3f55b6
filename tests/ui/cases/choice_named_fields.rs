use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    Point { x: u8, y: u8 },
}

fn main() {}
