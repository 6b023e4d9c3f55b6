//! A CHOICE with universal and tagged alternatives, and its ordering.
use tavrin::asn1::{GeneralizedTime, UtcTime};
use tavrin_derive::{Choice, ValueOrd};

/// `Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }`
#[derive(Choice, ValueOrd, Clone, Copy, Debug, PartialEq, Eq)]
pub enum Time {
    #[asn1(type = "UTCTime")]
    Utc(UtcTime),
    #[asn1(type = "GeneralizedTime")]
    General(GeneralizedTime),
}

#[derive(Choice, ValueOrd)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum Contact<'a> {
    #[asn1(context_specific = "0", tag_mode = "EXPLICIT")]
    Number(u32),
    #[asn1(context_specific = "1", type = "IA5String")]
    Email(&'a str),
}
