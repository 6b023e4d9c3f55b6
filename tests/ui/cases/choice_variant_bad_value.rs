use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    #[asn1(context_specific = "31")]
    A(u8),
}

fn main() {}
