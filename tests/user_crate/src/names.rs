//! Items whose names are names that generated code uses itself.

use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Sequence};

/// A field named `reader` before others, one named `header`, and a type
/// parameter named `R`.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Record<R>
where
    R: for<'x> Decode<'x> + Encode,
{
    /// Read first.
    pub reader: u8,
    /// Read second.
    pub header: bool,
    /// Read last.
    pub r: R,
}

/// A CHOICE with a type parameter named `R`.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
pub enum Pick<R>
where
    R: for<'x> Decode<'x> + tavrin::EncodeValue + tavrin::Tagged,
{
    /// `[0] EXPLICIT R`
    #[asn1(context_specific = "0")]
    Value(R),
    /// `BOOLEAN`
    Flag(bool),
}

fn seven() -> u8 {
    7
}

/// A field named like the DEFAULT function of the field after it.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Shadowing {
    /// Named like the default of `count`.
    pub seven: bool,
    /// `count INTEGER DEFAULT 7`
    #[asn1(default = "seven")]
    pub count: u8,
}

fn reader() -> u8 {
    1
}

fn header() -> bool {
    true
}

fn value() -> String {
    "three".into()
}

fn writer() -> tavrin::asn1::Null {
    tavrin::asn1::Null
}

fn cs() -> u8 {
    5
}

/// DEFAULT functions named like the locals of generated code; the
/// components have distinct tags, so that an absent one is never taken for
/// the next.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Locals {
    /// `a INTEGER DEFAULT 1`
    #[asn1(default = "reader")]
    pub a: u8,
    /// `b BOOLEAN DEFAULT TRUE`
    #[asn1(default = "header")]
    pub b: bool,
    /// `c UTF8String DEFAULT "three"`
    #[asn1(default = "value")]
    pub c: String,
    /// `d NULL DEFAULT NULL`
    #[asn1(default = "writer")]
    pub d: tavrin::asn1::Null,
    /// `e [0] INTEGER DEFAULT 5`
    #[asn1(context_specific = "0", default = "cs")]
    pub e: u8,
}

fn field_name() -> u8 {
    3
}

/// A field and a DEFAULT function named like the local that says which
/// field an error arose in, and a field named like the decoder's result.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct PathLocals {
    /// `result BOOLEAN`
    pub result: bool,
    /// `count INTEGER DEFAULT 3`
    #[asn1(default = "field_name")]
    pub count: u8,
    /// `field_name NULL`
    pub field_name: tavrin::asn1::Null,
}
