use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Name {
    A(u8),
    #[asn1(context_specific = "1")]
    #[asn1(context_specific = "2")]
    B(u8),
}

fn main() {}
