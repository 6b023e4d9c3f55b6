//! Derived CHOICE types covering every variant setting, in a crate that
//! denies all warnings. Nothing here may need an `allow`.

use std::time::SystemTime;

use tavrin::asn1::{AnyRef, BitStringRef, DateTime, GeneralizedTime, ObjectIdentifier, UtcTime, Utf8StringRef};
use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Sequence};

/// Universal alternatives chosen by type keywords.
#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
pub enum Time {
    /// utc
    #[asn1(type = "UTCTime")]
    UtcTime(UtcTime),
    /// general
    #[asn1(type = "GeneralizedTime")]
    GeneralTime(GeneralizedTime),
}

/// Inner types that convert to and from the keyword's type.
#[derive(Choice)]
pub enum Converted<'a> {
    /// system
    #[asn1(type = "UTCTime")]
    System(SystemTime),
    /// date
    #[asn1(type = "GeneralizedTime")]
    Date(DateTime),
    /// bits
    #[asn1(type = "BIT STRING")]
    Bits(&'a [u8]),
    /// octets
    #[asn1(type = "OCTET STRING")]
    Octets(Vec<u8>),
    /// ia5
    #[asn1(type = "IA5String")]
    Ia5(String),
    /// printable
    #[asn1(type = "PrintableString")]
    Printable(&'a str),
    /// teletex
    #[asn1(type = "TeletexString")]
    Teletex(&'a str),
    /// videotex
    #[asn1(type = "VideotexString")]
    Videotex(&'a [u8]),
}

/// A SEQUENCE used as an alternative.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Pair {
    /// a
    pub a: u8,
    /// b
    pub b: bool,
}

/// Tags from the inner types' `FixedTag`.
#[derive(Choice)]
pub enum ByPath<'a> {
    /// int
    Int(u8),
    /// pair
    Pair(Pair),
    /// oid
    Oid(ObjectIdentifier),
    /// text
    Text(Utf8StringRef<'a>),
    /// bits
    Bits(BitStringRef<'a>),
    /// rooted
    Rooted(::tavrin::asn1::UtcTime),
}

/// Context-specific alternatives, EXPLICIT and IMPLICIT, with and without
/// type keywords.
#[derive(Choice)]
pub enum Tagged<'a> {
    /// explicit
    #[asn1(context_specific = "0")]
    Explicit(u8),
    /// explicit, constructed spelt out
    #[asn1(context_specific = "1", constructed = "true")]
    ExplicitConstructed(Pair),
    /// implicit
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT")]
    Implicit(u32),
    /// implicit SEQUENCE
    #[asn1(context_specific = "3", tag_mode = "IMPLICIT", constructed = "true")]
    ImplicitPair(Pair),
    /// explicit with a keyword
    #[asn1(context_specific = "4", type = "PrintableString")]
    Printable(&'a str),
    /// implicit with a keyword
    #[asn1(context_specific = "5", tag_mode = "IMPLICIT", type = "OCTET STRING")]
    Octets(&'a [u8]),
    /// a CHOICE inside a CHOICE needs EXPLICIT tagging
    #[asn1(context_specific = "6")]
    Time(Time),
    /// anything
    #[asn1(context_specific = "7")]
    Any(AnyRef<'a>),
}

/// IMPLICIT inherited from the enum; a variant may opt out.
#[derive(Choice)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum Inherited {
    /// a
    #[asn1(context_specific = "0")]
    A(bool),
    /// b
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT")]
    B(bool),
    /// c
    #[asn1(tag_mode = "EXPLICIT", type = "UTCTime")]
    C(UtcTime),
}

/// One alternative.
#[derive(Choice)]
pub enum Single {
    /// only
    Only(bool),
}

/// A qualified inner type.
pub trait Pick {
    /// What is picked.
    type Out;
}

impl Pick for u8 {
    type Out = bool;
}

/// The inner type written as a qualified path.
#[derive(Choice)]
pub enum Qualified {
    /// picked
    Picked(<u8 as Pick>::Out),
}

/// CHOICE values as SEQUENCE fields. (`by_path` can be a UTCTime, so it
/// cannot follow the OPTIONAL `not_after`.)
#[derive(Sequence)]
pub struct Validity<'a> {
    /// not_before
    pub not_before: Time,
    /// by_path
    pub by_path: ByPath<'a>,
    /// not_after
    pub not_after: Option<Time>,
    /// tagged
    #[asn1(context_specific = "0", optional = "true")]
    pub tagged: Option<Tagged<'a>>,
}

/// Uses every type so that nothing is dead.
pub fn roundtrip(der: &[u8]) -> tavrin::Result<Vec<u8>> {
    let mut out = Vec::new();
    out.extend(Time::from_der(der)?.to_der()?);
    out.extend(Converted::from_der(der)?.to_der()?);
    out.extend(ByPath::from_der(der)?.to_der()?);
    out.extend(Tagged::from_der(der)?.to_der()?);
    out.extend(Inherited::from_der(der)?.to_der()?);
    out.extend(Single::from_der(der)?.to_der()?);
    out.extend(Qualified::from_der(der)?.to_der()?);
    out.extend(Validity::from_der(der)?.to_der()?);
    Ok(out)
}
