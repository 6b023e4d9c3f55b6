use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Data<'a> {
    Int(u8),
    Bytes(&'a [u8]),
}

fn main() {}
