// Tags that come from field types are compared when the crate builds.
use tavrin::asn1::{AnyRef, Utf8StringRef};
use tavrin_derive::{Choice, Sequence};

fn seven() -> u8 {
    7
}

// Both INTEGER: `a = 7, b = Some(5)` would encode as `b` alone, and decode
// as `a = 5, b = None`.
#[derive(Sequence)]
pub struct Defaulted {
    #[asn1(default = "seven")]
    a: u8,
    #[asn1(optional = "true")]
    b: Option<u8>,
}

// A CHOICE's tags are those of its alternatives.
#[derive(Choice)]
pub enum Name<'a> {
    Text(Utf8StringRef<'a>),
    Number(u32),
}

#[derive(Sequence)]
pub struct Named<'a> {
    name: Option<Name<'a>>,
    count: u64,
}

// A type keyword against a type.
#[derive(Sequence)]
pub struct Mixed<'a> {
    text: Option<&'a str>,
    #[asn1(type = "UTF8String")]
    other: &'a str,
}

#[derive(Choice)]
pub enum Number {
    Small(u8),
    Large(i64),
}

#[derive(Choice)]
pub enum Text<'a> {
    #[asn1(type = "UTF8String")]
    Owned(String),
    Borrowed(Utf8StringRef<'a>),
}

// A type of unknown tags never clashes.
#[derive(Sequence)]
pub struct Open<'a> {
    any: Option<AnyRef<'a>>,
    count: u8,
}

fn main() {}
