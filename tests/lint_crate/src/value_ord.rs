//! Derived orderings of structs and enums in a crate that denies all
//! warnings. Nothing here may need an `allow`.

use tavrin::asn1::{SetOf, UtcTime, Utf8StringRef};
use tavrin::{EncodeValue, Length, Tag, Tagged, ValueOrd, Writer};
use tavrin_derive::{Choice, Sequence, ValueOrd};

/// Plain fields, also as the element of a SET OF.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
pub struct Pair {
    /// key
    pub key: u8,
    /// value
    pub value: i64,
}

/// A unit struct: nothing to compare.
#[derive(ValueOrd)]
pub struct Nothing;

/// Empty braces.
#[derive(ValueOrd)]
pub struct Braces {}

/// Every kind of field setting; only `type` changes the comparison.
#[derive(Sequence, ValueOrd)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct Settings<'a, 'b>
where
    'a: 'b,
{
    /// name
    #[asn1(type = "UTF8String")]
    pub name: &'a str,
    /// octets
    #[asn1(context_specific = "0", type = "OCTET STRING")]
    pub octets: &'b [u8],
    /// time
    #[asn1(type = "UTCTime")]
    pub time: UtcTime,
    /// tagged
    #[asn1(context_specific = "1", optional = "true")]
    pub tagged: Option<u32>,
    /// defaulted
    #[asn1(default = "Default::default")]
    pub defaulted: bool,
    /// set
    pub set: SetOf<Pair>,
}

/// A type parameter with its bound in a where clause, and a const parameter.
#[derive(ValueOrd)]
pub struct Generic<T, const N: usize>
where
    T: tavrin::Encode,
{
    /// inner
    pub inner: T,
    /// octets
    pub octets: [u8; N],
}

/// A CHOICE with two alternatives.
#[derive(Choice, ValueOrd, Debug)]
pub enum Either<'a> {
    /// a number
    Number(u32),
    /// a name
    Name(Utf8StringRef<'a>),
}

/// A CHOICE with one alternative: the last arm of the match is unreachable.
#[derive(Choice, ValueOrd)]
pub enum Single {
    /// the only one
    Only(u8),
}

/// An enum without variants (encodable by hand, as `Choice` takes none).
#[derive(ValueOrd)]
pub enum Never {}

impl EncodeValue for Never {
    fn value_len(&self) -> tavrin::Result<Length> {
        match *self {}
    }

    fn encode_value(&self, _writer: &mut impl Writer) -> tavrin::Result<()> {
        match *self {}
    }
}

impl Tagged for Never {
    fn tag(&self) -> Tag {
        match *self {}
    }
}

/// Uses every type so that nothing is dead.
pub fn orderings(settings: &Settings<'_, '_>) -> tavrin::Result<Vec<core::cmp::Ordering>> {
    let pair = Pair { key: 1, value: -1 };
    Ok(vec![
        pair.value_cmp(&pair.clone())?,
        Nothing.value_cmp(&Nothing)?,
        Braces {}.value_cmp(&Braces {})?,
        settings.value_cmp(settings)?,
        Generic::<u8, 0> { inner: 0, octets: [] }.value_cmp(&Generic { inner: 1, octets: [] })?,
        Either::Number(1).value_cmp(&Either::Name(Utf8StringRef::new("x")?))?,
        Single::Only(1).value_cmp(&Single::Only(2))?,
    ])
}

/// `Never` has no values to compare.
pub fn never(value: &Never) -> tavrin::Result<core::cmp::Ordering> {
    value.value_cmp(value)
}
