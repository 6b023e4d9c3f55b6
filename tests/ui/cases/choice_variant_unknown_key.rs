use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    #[asn1(tag = "0")]
    A(u8),
}

fn main() {}
