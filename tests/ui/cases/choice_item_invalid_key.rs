use tavrin_derive::Choice;

#[derive(Choice)]
#[asn1(type = "UTF8String")]
pub enum Name {
    #[asn1(context_specific = "0")]
    A(u8),
}

fn main() {}
