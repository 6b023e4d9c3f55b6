//! CHOICE types with generic parameters, and one without alternatives.

use tavrin::asn1::{OctetStringRef, Utf8StringRef};
use tavrin::{Decode, EncodeValue, Tagged};
use tavrin_derive::{Choice, ValueOrd};

/// A value tagged `[0]`, or a plain INTEGER beside it: a type parameter, a
/// second lifetime and a where clause.
#[derive(Choice, ValueOrd, Clone, Debug, PartialEq, Eq)]
pub enum Either<'a: 'b, 'b, T>
where
    T: Decode<'a> + EncodeValue + Tagged + tavrin::ValueOrd,
{
    /// `[0] EXPLICIT T`
    #[asn1(context_specific = "0")]
    Tagged(T),
    /// `[1] IMPLICIT OCTET STRING`
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    Bytes(OctetStringRef<'b>),
    /// `UTF8String`
    Text(Utf8StringRef<'a>),
}

/// A CHOICE of one alternative whose tag number is a const parameter's
/// business only: the parameter bounds the text length.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
pub enum Bounded<'a, const N: usize> {
    /// `UTF8String`
    Text(Utf8StringRef<'a>),
}

impl<const N: usize> Bounded<'_, N> {
    /// Whether the text fits the bound.
    #[must_use]
    pub fn fits(&self) -> bool {
        match self {
            Bounded::Text(text) => text.as_str().len() <= N,
        }
    }
}

/// A CHOICE without alternatives: nothing decodes as it.
#[allow(clippy::empty_enums)]
#[derive(Choice, Debug)]
pub enum Never {}

/// A CHOICE whose alternative is a type parameter, with the parameter's own
/// tag.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
pub enum Wrap<T>
where
    T: for<'x> Decode<'x> + EncodeValue + tavrin::FixedTag,
{
    /// `T`, by its tag
    Inner(T),
    /// `BOOLEAN`
    Flag(bool),
}
