//! Derives that fail: each error is reported at its own tokens.
use tavrin_derive::{Choice, Enumerated, Sequence};

#[derive(Sequence)]
pub enum NotAStruct {
    A,
}

#[derive(Sequence)]
pub struct Tuple(
    #[asn1(type = "UTF8String")]
	pub String,
);

#[derive(Sequence)]
pub struct TupleMidLine(#[asn1(type = "UTF8String")]
    String);

#[derive(Sequence)]
pub struct LongTuple(
    /// The first line of a long field,
    /// the second,
    /// the third,
    /// the fourth,
    /// the fifth,
    /// the sixth,
    #[asn1(type = "UTF8String")]
    String,
);

#[derive(Sequence)]
pub struct UnknownKey {
    #[asn1(type = "UTF8String")] é: String, #[asn1(colour = "1")] b: u8,
}

#[derive(Enumerated)]
#[repr(u8)]
pub enum NoDiscriminant {
    A = 1,
    B,
}

mod inner {
    use super::Choice;

    #[derive(Debug, Choice)]
    pub enum TwoFields {
        A(u8, u16),
    }
}

/// Reported at the derive's path: the error has no tokens of its own.
#[derive(Clone, tavrin_derive::Choice)]
pub enum ImplicitWithoutTag {
    #[asn1(tag_mode = "IMPLICIT")]
    A(u8),
}

#[derive(Sequence)]
pub struct Good {
    pub a: u8,
}

#[derive(Sequence)]
pub fn not_an_item() {}
