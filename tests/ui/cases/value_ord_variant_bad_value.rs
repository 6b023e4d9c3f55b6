use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub enum Name {
    Number(u8),
    #[asn1(context_specific = "31")]
    Tagged(u8),
    #[asn1(bogus = "x")]
    Other(u8),
}

fn main() {}
