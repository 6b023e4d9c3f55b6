//! Tags of every class, on fields, alternatives and the types themselves.

use tavrin::asn1::{Explicit, Implicit, OctetStringRef, SetOf, APPLICATION, PRIVATE};
use tavrin::{Decode, EncodeValue, Tagged};
use tavrin_derive::{Choice, Sequence, ValueOrd};

fn zero() -> u32 {
    0
}

/// One field of each form.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
pub struct Fields<'a> {
    /// EXPLICIT, required
    #[asn1(application = "1")]
    pub explicit: u8,
    /// IMPLICIT, a multi-octet number
    #[asn1(private = "300", tag_mode = "IMPLICIT")]
    pub implicit: u32,
    /// OPTIONAL
    #[asn1(application = "2", optional = "true")]
    pub optional: Option<bool>,
    /// DEFAULT
    #[asn1(private = "3", tag_mode = "IMPLICIT", default = "zero")]
    pub default: u32,
    /// with a type keyword
    #[asn1(application = "4294967295", tag_mode = "IMPLICIT", type = "UTF8String")]
    pub typed: &'a str,
    /// IMPLICIT over a SET OF
    #[asn1(application = "5", tag_mode = "IMPLICIT", constructed = "true")]
    pub set: SetOf<u8>,
}

/// `[APPLICATION 0] IMPLICIT SEQUENCE`
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
pub struct Implicitly<'a> {
    /// a name
    pub name: OctetStringRef<'a>,
}

/// `[PRIVATE 40] SEQUENCE`, EXPLICIT, with a type parameter.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
#[asn1(private = "40")]
pub struct Explicitly<'a, T>
where
    T: Decode<'a> + EncodeValue + Tagged,
{
    /// the value
    #[asn1(context_specific = "0")]
    pub value: T,
    /// a name
    pub name: OctetStringRef<'a>,
}

/// A CHOICE with a tag of its own, and alternatives told apart by theirs.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
#[asn1(context_specific = "7")]
pub enum Own<'a> {
    /// a type with its own tag
    Named(Implicitly<'a>),
    /// a large number, compared rather than matched
    #[asn1(application = "1000", tag_mode = "IMPLICIT")]
    Large(u64),
    /// a wrapper
    Wrapped(Explicit<PRIVATE, 2, bool>),
    /// another
    Counter(Implicit<APPLICATION, 1, u32>),
}

/// The types where they are used.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Holder<'a> {
    /// OPTIONAL, its tag its type's
    pub implicitly: Option<Implicitly<'a>>,
    /// generic
    pub explicitly: Explicitly<'a, u8>,
    /// a tagged CHOICE
    pub own: Own<'a>,
    /// elements
    pub all: SetOf<Implicitly<'a>>,
}
