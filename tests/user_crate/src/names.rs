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

fn header() -> u8 {
    2
}

fn value() -> u8 {
    3
}

fn writer() -> u8 {
    4
}

fn cs() -> u8 {
    5
}

/// DEFAULT functions named like the locals of generated code.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Locals {
    /// `a INTEGER DEFAULT 1`
    #[asn1(default = "reader")]
    pub a: u8,
    /// `b INTEGER DEFAULT 2`
    #[asn1(default = "header")]
    pub b: u8,
    /// `c INTEGER DEFAULT 3`
    #[asn1(default = "value")]
    pub c: u8,
    /// `d INTEGER DEFAULT 4`
    #[asn1(default = "writer")]
    pub d: u8,
    /// `e [0] INTEGER DEFAULT 5`
    #[asn1(context_specific = "0", default = "cs")]
    pub e: u8,
}
