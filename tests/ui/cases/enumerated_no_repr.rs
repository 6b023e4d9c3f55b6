use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[asn1(type = "INTEGER")]
pub enum Reason {
    Unspecified = 0,
}

fn main() {}
