use tavrin_derive::Sequence;

#[derive(Sequence)]
pub enum Version {
    V1,
    V2,
}

fn main() {}
