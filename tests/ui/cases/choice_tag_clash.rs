use tavrin_derive::Choice;

#[derive(Choice)]
pub enum Tagged {
    #[asn1(context_specific = "0")]
    A(u8),
    #[asn1(context_specific = "1")]
    B(u8),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    C(u8),
}

#[derive(Choice)]
pub enum Time {
    #[asn1(type = "UTCTime")]
    Utc(tavrin::asn1::UtcTime),
    #[asn1(type = "UTCTime")]
    System(std::time::SystemTime),
}

fn main() {}
