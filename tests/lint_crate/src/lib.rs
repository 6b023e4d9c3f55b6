//! Derived SEQUENCE types covering every field setting, in a crate that
//! denies all warnings. Nothing here may need an `allow`.
#![deny(warnings)]
#![forbid(unsafe_code)]
#![deny(missing_docs, rust_2018_idioms, unused_qualifications, trivial_casts)]

pub mod enumerated;
pub mod choice;
pub mod tags;
pub mod value_ord;

use std::time::SystemTime;

use tavrin::asn1::{AnyRef, BitStringRef, DateTime, ObjectIdentifier, SetOf, UtcTime};
use tavrin::{Decode, Encode};
use tavrin_derive::Sequence;

/// Plain fields, no generics.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Point {
    /// x
    pub x: i8,
    /// y
    pub y: i8,
}

/// A unit struct.
#[derive(Sequence)]
pub struct Unit;

/// Empty braces.
#[derive(Sequence)]
pub struct Braces {}

/// The default of `Defaults::version`.
pub fn two() -> u8 {
    2
}

/// The default of `Defaults::at`.
pub fn origin() -> Point {
    Point { x: 0, y: 0 }
}

/// DEFAULT fields, Copy and not, tagged and not.
#[derive(Sequence)]
pub struct Defaults {
    /// version
    #[asn1(default = "two")]
    pub version: u8,
    /// critical
    #[asn1(default = "Default::default")]
    pub critical: bool,
    /// at
    #[asn1(default = "origin")]
    pub at: Point,
    /// tagged
    #[asn1(context_specific = "0", default = "two")]
    pub tagged: u8,
    /// list
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", default = "Vec::new")]
    pub list: Vec<Point>,
}

/// OPTIONAL and context-specific fields.
#[derive(Sequence)]
pub struct Tags<'a> {
    /// a
    #[asn1(context_specific = "0")]
    pub a: u8,
    /// b
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    pub b: u8,
    /// c
    #[asn1(context_specific = "2", optional = "true")]
    pub c: Option<bool>,
    /// d
    #[asn1(context_specific = "3", tag_mode = "IMPLICIT", optional = "true")]
    pub d: Option<&'a str>,
    /// e
    #[asn1(context_specific = "4", extensible = "true")]
    pub e: u8,
    /// f
    #[asn1(optional = "true")]
    pub f: Option<AnyRef<'a>>,
}

/// Inherited IMPLICIT, constructed.
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct Implicit {
    /// a
    #[asn1(context_specific = "0", constructed = "true")]
    pub a: Point,
    /// b
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT", optional = "true")]
    pub b: Option<Point>,
}

/// The nine type keywords.
#[derive(Sequence)]
pub struct Strings<'a> {
    /// bits
    #[asn1(type = "BIT STRING")]
    pub bits: BitStringRef<'a>,
    /// ia5
    #[asn1(type = "IA5String")]
    pub ia5: &'a str,
    /// generalized
    #[asn1(type = "GeneralizedTime")]
    pub generalized: SystemTime,
    /// octets
    #[asn1(type = "OCTET STRING")]
    pub octets: &'a [u8],
    /// printable
    #[asn1(type = "PrintableString")]
    pub printable: &'a str,
    /// teletex
    #[asn1(type = "TeletexString")]
    pub teletex: &'a str,
    /// videotex
    #[asn1(type = "VideotexString")]
    pub videotex: &'a [u8],
    /// utc
    #[asn1(type = "UTCTime")]
    pub utc: UtcTime,
    /// utf8
    #[asn1(type = "UTF8String")]
    pub utf8: &'a str,
}

/// The nine type keywords, OPTIONAL.
#[derive(Sequence)]
pub struct OptionalStrings<'a> {
    /// bits
    #[asn1(type = "BIT STRING", optional = "true")]
    pub bits: Option<&'a [u8]>,
    /// ia5
    #[asn1(type = "IA5String", optional = "true")]
    pub ia5: Option<String>,
    /// generalized
    #[asn1(type = "GeneralizedTime", optional = "true")]
    pub generalized: Option<DateTime>,
    /// octets
    #[asn1(type = "OCTET STRING", optional = "true")]
    pub octets: Option<Vec<u8>>,
    /// printable
    #[asn1(type = "PrintableString", optional = "true")]
    pub printable: Option<&'a str>,
    /// teletex
    #[asn1(type = "TeletexString", optional = "true")]
    pub teletex: Option<&'a str>,
    /// videotex
    #[asn1(type = "VideotexString", optional = "true")]
    pub videotex: Option<&'a [u8]>,
    /// utc
    #[asn1(type = "UTCTime", optional = "true")]
    pub utc: Option<UtcTime>,
    /// utf8
    #[asn1(type = "UTF8String", optional = "true")]
    pub utf8: Option<&'a str>,
}

/// Context-specific with a type keyword.
#[derive(Sequence)]
pub struct TaggedStrings<'a> {
    /// a
    #[asn1(context_specific = "0", type = "OCTET STRING")]
    pub a: &'a [u8],
    /// b
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "IA5String", optional = "true")]
    pub b: Option<&'a str>,
}

/// Collections and nesting.
#[derive(Sequence)]
pub struct Collections {
    /// oid
    pub oid: ObjectIdentifier,
    /// list
    pub list: Vec<Point>,
    /// set
    pub set: SetOf<Point>,
    /// unit
    pub unit: Unit,
}

/// Two lifetimes.
#[derive(Sequence)]
pub struct TwoLifetimes<'a, 'b>
where
    'a: 'b,
{
    /// a
    pub a: &'a str,
    /// b
    pub b: &'b [u8],
}

/// A type parameter with a where clause.
#[derive(Sequence)]
pub struct Wrapper<T>
where
    T: for<'x> Decode<'x> + Encode,
{
    /// inner
    pub inner: T,
}

/// A const generic.
#[derive(Sequence)]
pub struct Fixed<const N: usize> {
    /// value
    pub value: u8,
}

/// Uses every type so that nothing is dead.
pub fn roundtrip(der: &[u8]) -> tavrin::Result<Vec<u8>> {
    let mut out = Vec::new();
    out.extend(Defaults::from_der(der)?.to_der()?);
    out.extend(Tags::from_der(der)?.to_der()?);
    out.extend(Implicit::from_der(der)?.to_der()?);
    out.extend(Strings::from_der(der)?.to_der()?);
    out.extend(OptionalStrings::from_der(der)?.to_der()?);
    out.extend(TaggedStrings::from_der(der)?.to_der()?);
    out.extend(Collections::from_der(der)?.to_der()?);
    out.extend(TwoLifetimes::from_der(der)?.to_der()?);
    out.extend(Wrapper::<Point>::from_der(der)?.to_der()?);
    out.extend(Fixed::<3>::from_der(der)?.to_der()?);
    out.extend(Braces::from_der(der)?.to_der()?);
    Ok(out)
}
