//! Values under a tag of any class (APPLICATION, context-specific, PRIVATE,
//! any number), EXPLICIT and IMPLICIT.
//!
//! - [`TaggedValue`] and [`TaggedValueRef`] are what derived fields and
//!   alternatives with an `application` or `private` tag decode into and
//!   encode through; they follow the absence rule of
//!   [`ContextSpecific`](crate::asn1::ContextSpecific).
//! - [`Explicit`] and [`Implicit`] carry their tag in their type, for a type
//!   that is tagged at one use only (`AS-REQ ::= [APPLICATION 10] KDC-REQ`):
//!   `Explicit<APPLICATION, 10, KdcReq>` is a field type, an alternative, an
//!   element and a top-level value like any other.
//! - [`ExplicitInner`] is the content of a derived type that carries an
//!   EXPLICIT tag of its own.

use crate::{
    Class, Decode, DecodeValue, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, Tag, TagMode,
    TagNumber, Tagged, Writer,
};

use super::DecodeImplicit;

/// The class argument of [`Explicit`] and [`Implicit`] for a universal tag.
pub const UNIVERSAL: u8 = 0;
/// The class argument of [`Explicit`] and [`Implicit`] for an APPLICATION tag.
pub const APPLICATION: u8 = 1;
/// The class argument of [`Explicit`] and [`Implicit`] for a context-specific tag.
pub const CONTEXT_SPECIFIC: u8 = 2;
/// The class argument of [`Explicit`] and [`Implicit`] for a PRIVATE tag.
pub const PRIVATE: u8 = 3;

/// The tag of class `class` (0 to 3, as the constants above), for the
/// wrappers' constants: another class fails their evaluation.
const fn class_tag(class: u8, constructed: bool, number: u32) -> Tag {
    let class = match class {
        UNIVERSAL => Class::Universal,
        APPLICATION => Class::Application,
        CONTEXT_SPECIFIC => Class::ContextSpecific,
        PRIVATE => Class::Private,
        _ => panic!("a tag's class is UNIVERSAL, APPLICATION, CONTEXT_SPECIFIC or PRIVATE (0 to 3)"),
    };
    class.tag(constructed, TagNumber::new(number))
}

/// The tag of class `class` and `number` at the reader's next element, if
/// that is what comes next: `None` at the end of the container or for any
/// other tag, consuming nothing.
#[inline]
pub(crate) fn next_is<'a, R: Reader<'a>>(reader: &R, class: Class, number: TagNumber) -> Result<Option<Tag>> {
    if reader.is_finished() {
        return Ok(None);
    }
    let tag = match reader.peek_short_tag() {
        Some(tag) => tag,
        None => reader.peek_tag()?,
    };
    let found = match tag {
        Tag::Application { number: n, .. } => class == Class::Application && n == number,
        Tag::ContextSpecific { number: n, .. } => class == Class::ContextSpecific && n == number,
        Tag::Private { number: n, .. } => class == Class::Private && n == number,
        universal => class == Class::Universal && universal.number() == number,
    };
    Ok(if found { Some(tag) } else { None })
}

/// An EXPLICIT `[class number]` element's inner value, given to `wrap`, or
/// `None` when it is absent. The right tag with the primitive bit is an error.
#[inline]
pub(crate) fn decode_explicit_in<'a, R: Reader<'a>, T: Decode<'a>, V>(
    reader: &mut R,
    class: Class,
    number: TagNumber,
    wrap: impl FnOnce(T) -> V,
) -> Result<Option<V>> {
    let Some(actual) = next_is(reader, class, number)? else {
        return Ok(None);
    };
    let position = reader.position();
    if !actual.is_constructed() {
        return Err(class.tag(true, number).unexpected_error(actual).or_position(position));
    }
    let header = Header::decode(reader)?;
    let value = reader.read_nested(header.length, |reader| reader.decode())?;
    Ok(Some(wrap(value)))
}

/// An IMPLICIT `[class number]` element's content decoded as `T`'s, given to
/// `wrap`, or `None` when it is absent. The tag's constructed bit must be `T`'s.
#[inline]
pub(crate) fn decode_implicit_in<'a, R: Reader<'a>, T: DecodeImplicit<'a>, V>(
    reader: &mut R,
    class: Class,
    number: TagNumber,
    wrap: impl FnOnce(T) -> V,
) -> Result<Option<V>> {
    let Some(actual) = next_is(reader, class, number)? else {
        return Ok(None);
    };
    let position = reader.position();
    if !T::accepts_constructed(actual.is_constructed()) {
        return Err(class.tag(!actual.is_constructed(), number).unexpected_error(actual).or_position(position));
    }
    let header = Header::decode(reader)?;
    let value = T::decode_value(reader, header).map_err(|e| e.or_position(position))?;
    Ok(Some(wrap(value)))
}

/// A decoded field under a tag of any class: the tag's class and number, how
/// it was tagged, and the inner value.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct TaggedValue<T> {
    /// The tag's class.
    pub class: Class,
    /// The tag's number.
    pub tag_number: TagNumber,
    /// EXPLICIT or IMPLICIT.
    pub tag_mode: TagMode,
    /// The inner value.
    pub value: T,
}

impl<T> TaggedValue<T> {
    /// Decodes an EXPLICIT `[class number]` field, or returns `None` if it is absent.
    #[inline]
    pub fn decode_explicit<'a, R: Reader<'a>>(reader: &mut R, class: Class, number: TagNumber) -> Result<Option<Self>>
    where
        T: Decode<'a>,
    {
        decode_explicit_in(reader, class, number, |value| TaggedValue {
            class,
            tag_number: number,
            tag_mode: TagMode::Explicit,
            value,
        })
    }

    /// Decodes an IMPLICIT `[class number]` field, or returns `None` if it is absent.
    #[inline]
    pub fn decode_implicit<'a, R: Reader<'a>>(reader: &mut R, class: Class, number: TagNumber) -> Result<Option<Self>>
    where
        T: DecodeImplicit<'a>,
    {
        decode_implicit_in(reader, class, number, |value| TaggedValue {
            class,
            tag_number: number,
            tag_mode: TagMode::Implicit,
            value,
        })
    }

    /// A borrowed view for encoding.
    pub fn as_ref(&self) -> TaggedValueRef<'_, T> {
        TaggedValueRef { class: self.class, tag_number: self.tag_number, tag_mode: self.tag_mode, value: &self.value }
    }
}

impl<T: EncodeValue + Tagged> EncodeValue for TaggedValue<T> {
    fn value_len(&self) -> Result<Length> {
        self.as_ref().value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.as_ref().encode_value(writer)
    }
}

impl<T: Tagged> Tagged for TaggedValue<T> {
    fn tag(&self) -> Tag {
        self.as_ref().tag()
    }
}

/// A field to encode under a tag of any class: the tag's class and number,
/// the tagging mode and a reference to the inner value.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct TaggedValueRef<'r, T: ?Sized> {
    /// The tag's class.
    pub class: Class,
    /// The tag's number.
    pub tag_number: TagNumber,
    /// EXPLICIT or IMPLICIT.
    pub tag_mode: TagMode,
    /// The inner value.
    pub value: &'r T,
}

/// The content length of a tagged element over `value`: `value`'s whole
/// element under an EXPLICIT tag, its content under an IMPLICIT one.
#[inline]
pub(super) fn tagged_value_len<T: EncodeValue + Tagged + ?Sized>(tag_mode: TagMode, value: &T) -> Result<Length> {
    match tag_mode {
        TagMode::Explicit => crate::Encode::encoded_len(value),
        TagMode::Implicit => value.value_len(),
    }
}

/// Writes the content of a tagged element over `value`, as
/// [`tagged_value_len`] counts it.
#[inline]
pub(super) fn encode_tagged_value<T: EncodeValue + Tagged + ?Sized>(
    tag_mode: TagMode,
    value: &T,
    writer: &mut impl Writer,
) -> Result<()> {
    match tag_mode {
        TagMode::Explicit => crate::Encode::encode(value, writer),
        TagMode::Implicit => value.encode_value(writer),
    }
}

/// Whether the tag over `value` is constructed: EXPLICIT tags are; IMPLICIT
/// ones when the inner value's tag is.
#[inline]
pub(super) fn tag_is_constructed<T: Tagged + ?Sized>(tag_mode: TagMode, value: &T) -> bool {
    match tag_mode {
        TagMode::Explicit => true,
        TagMode::Implicit => value.tag().is_constructed(),
    }
}

impl<T: EncodeValue + Tagged + ?Sized> EncodeValue for TaggedValueRef<'_, T> {
    fn value_len(&self) -> Result<Length> {
        tagged_value_len(self.tag_mode, self.value)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_tagged_value(self.tag_mode, self.value, writer)
    }
}

/// EXPLICIT tags are constructed; IMPLICIT ones are constructed when the
/// inner value's tag is.
impl<T: Tagged + ?Sized> Tagged for TaggedValueRef<'_, T> {
    fn tag(&self) -> Tag {
        self.class.tag(tag_is_constructed(self.tag_mode, self.value), self.tag_number)
    }
}

impl<T: Tagged + ?Sized> Tagged for &TaggedValueRef<'_, T> {
    fn tag(&self) -> Tag {
        (**self).tag()
    }
}

/// `T` under an EXPLICIT tag of class `CLASS` ([`APPLICATION`],
/// [`CONTEXT_SPECIFIC`], [`PRIVATE`] or [`UNIVERSAL`]) and number `NUMBER`:
/// the tagged element wraps `T`'s whole element.
///
/// ```
/// use tavrin::asn1::{Explicit, APPLICATION};
/// use tavrin::{Decode, Encode};
///
/// // [APPLICATION 10] EXPLICIT INTEGER 5
/// let der = [0x6A, 0x03, 0x02, 0x01, 0x05];
/// let value = Explicit::<APPLICATION, 10, u8>::from_der(&der)?;
/// assert_eq!(value.0, 5);
/// assert_eq!(value.to_der()?, der);
/// # Ok::<(), tavrin::Error>(())
/// ```
///
/// Another class than the four fails to build, where the tag is first needed:
///
/// ```compile_fail
/// use tavrin::{asn1::Explicit, Encode};
///
/// let _ = Explicit::<4, 1, u8>(5).to_der();
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Explicit<const CLASS: u8, const NUMBER: u32, T>(pub T);

/// `T` under an IMPLICIT tag of class `CLASS` and number `NUMBER`: the tag
/// replaces `T`'s own, which must be fixed (ASN.1 has no IMPLICIT tag on a
/// CHOICE or an open type); constructed when `T`'s is.
///
/// ```
/// use tavrin::asn1::{Implicit, APPLICATION};
/// use tavrin::{Decode, Encode};
///
/// // Counter ::= [APPLICATION 1] IMPLICIT INTEGER (0..4294967295), 300
/// let der = [0x41, 0x02, 0x01, 0x2C];
/// let counter = Implicit::<APPLICATION, 1, u32>::from_der(&der)?;
/// assert_eq!(counter.0, 300);
/// assert_eq!(counter.to_der()?, der);
/// # Ok::<(), tavrin::Error>(())
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Implicit<const CLASS: u8, const NUMBER: u32, T>(pub T);

impl<const CLASS: u8, const NUMBER: u32, T> FixedTag for Explicit<CLASS, NUMBER, T> {
    const TAG: Tag = class_tag(CLASS, true, NUMBER);
}

impl<const CLASS: u8, const NUMBER: u32, T> FixedTag for &Explicit<CLASS, NUMBER, T> {
    const TAG: Tag = class_tag(CLASS, true, NUMBER);
}

impl<'a, const CLASS: u8, const NUMBER: u32, T: Decode<'a>> DecodeValue<'a> for Explicit<CLASS, NUMBER, T> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        reader.read_nested(header.length, |reader| reader.decode()).map(Explicit)
    }
}

impl<const CLASS: u8, const NUMBER: u32, T: crate::Encode> EncodeValue for Explicit<CLASS, NUMBER, T> {
    fn value_len(&self) -> Result<Length> {
        self.0.encoded_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.0.encode(writer)
    }
}

impl<const CLASS: u8, const NUMBER: u32, T: FixedTag> FixedTag for Implicit<CLASS, NUMBER, T> {
    const TAG: Tag = class_tag(CLASS, T::TAG.is_constructed(), NUMBER);
}

impl<const CLASS: u8, const NUMBER: u32, T: FixedTag> FixedTag for &Implicit<CLASS, NUMBER, T> {
    const TAG: Tag = class_tag(CLASS, T::TAG.is_constructed(), NUMBER);
}

impl<'a, const CLASS: u8, const NUMBER: u32, T: DecodeValue<'a> + FixedTag> DecodeValue<'a>
    for Implicit<CLASS, NUMBER, T>
{
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        T::decode_value(reader, header).map(Implicit)
    }
}

impl<const CLASS: u8, const NUMBER: u32, T: EncodeValue + FixedTag> EncodeValue for Implicit<CLASS, NUMBER, T> {
    fn value_len(&self) -> Result<Length> {
        self.0.value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.0.encode_value(writer)
    }
}

impl<const CLASS: u8, const NUMBER: u32, T: crate::Encode> crate::ValueOrd for Explicit<CLASS, NUMBER, T> {
    fn value_cmp(&self, other: &Self) -> Result<core::cmp::Ordering> {
        crate::DerOrd::der_cmp(&self.0, &other.0)
    }
}

impl<const CLASS: u8, const NUMBER: u32, T: crate::ValueOrd> crate::ValueOrd for Implicit<CLASS, NUMBER, T> {
    fn value_cmp(&self, other: &Self) -> Result<core::cmp::Ordering> {
        self.0.value_cmp(&other.0)
    }
}

/// The element inside a derived type that carries an EXPLICIT tag of its own
/// (`Ticket ::= [APPLICATION 1] SEQUENCE {...}`): its tag and content. The
/// derives implement it and encode the type's content through
/// [`ExplicitInner::element_len`] and [`ExplicitInner::encode_element`].
pub trait ExplicitInner {
    /// The inner element's tag (SEQUENCE, or the alternative's tag).
    fn inner_tag(&self) -> Tag;
    /// The inner element's content length; by default what
    /// `encode_inner_value` writes, counted (see [`EncodeValue::value_len`]).
    fn inner_value_len(&self) -> Result<Length> {
        let mut counter = crate::writer::LengthCounter::default();
        self.encode_inner_value(&mut counter)?;
        Ok(counter.len())
    }
    /// Writes the inner element's content.
    fn encode_inner_value(&self, writer: &mut impl Writer) -> Result<()>;

    /// The length of the whole inner element: the tagged element's content.
    fn element_len(&self) -> Result<Length> {
        let len = self.inner_value_len()?;
        Header::new(self.inner_tag(), len).encoded_len() + len
    }

    /// Writes the whole inner element.
    fn encode_element(&self, writer: &mut impl Writer) -> Result<()>
    where
        Self: Sized,
    {
        writer.write_element(self.inner_tag(), &Inner(self))
    }
}

/// The inner element's content, as the writer asks for it.
struct Inner<'r, T>(&'r T);

impl<T: ExplicitInner> EncodeValue for Inner<'_, T> {
    fn value_len(&self) -> Result<Length> {
        self.0.inner_value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.0.encode_inner_value(writer)
    }
}

/// Reads the content of an element with an EXPLICIT tag whose inner element
/// must have `inner` as its tag, and decodes that element's content with `f`.
/// The inner element must fill the outer one.
pub fn read_explicit<'a, R, T, F>(reader: &mut R, header: Header, inner: Tag, f: F) -> Result<T>
where
    R: Reader<'a>,
    F: FnOnce(&mut R) -> Result<T>,
{
    reader.read_nested(header.length, |reader| {
        let position = reader.position();
        let header = Header::decode(reader)?;
        if header.tag != inner {
            return Err(Error::at(ErrorKind::TagUnexpected { expected: Some(inner), actual: header.tag }, position));
        }
        reader.read_nested(header.length, f)
    })
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Encode, SliceReader};

    #[test]
    fn wrappers_of_every_class_and_size_of_number() {
        // (DER, hand-checked: class bits, constructed bit, number in the
        // octet or in base 128 after 0x1F)
        fn check<'a, T: Decode<'a> + Encode + PartialEq + core::fmt::Debug>(der: &'a [u8], value: T) {
            assert_eq!(T::from_der(der).unwrap(), value, "{der:02x?}");
            assert_eq!(value.to_der().unwrap(), der);
        }
        check(&[0x60, 0x03, 0x02, 0x01, 0x05], Explicit::<APPLICATION, 0, u8>(5));
        check(&[0x7E, 0x03, 0x02, 0x01, 0x05], Explicit::<APPLICATION, 30, u8>(5));
        check(&[0x7F, 0x1F, 0x03, 0x02, 0x01, 0x05], Explicit::<APPLICATION, 31, u8>(5));
        check(&[0xFF, 0x7F, 0x03, 0x02, 0x01, 0x05], Explicit::<PRIVATE, 127, u8>(5));
        check(&[0xBF, 0x81, 0x00, 0x03, 0x02, 0x01, 0x05], Explicit::<CONTEXT_SPECIFIC, 128, u8>(5));
        check(&[0x5F, 0xFF, 0x7F, 0x01, 0x05], Implicit::<APPLICATION, 16383, u8>(5));
        check(&[0xDF, 0x81, 0x80, 0x00, 0x01, 0x05], Implicit::<PRIVATE, 16384, u8>(5));
        check(&[0xDF, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x05], Implicit::<PRIVATE, 4294967295, u8>(5));
        // IMPLICIT over a constructed type stays constructed.
        check(&[0x61, 0x03, 0x02, 0x01, 0x05], Implicit::<APPLICATION, 1, Vec<u8>>(vec![5]));
        // Nested: [APPLICATION 1] EXPLICIT [PRIVATE 2] IMPLICIT BOOLEAN.
        check(&[0x61, 0x03, 0xC2, 0x01, 0xFF], Explicit::<APPLICATION, 1, Implicit<PRIVATE, 2, bool>>(Implicit(true)));
    }

    #[test]
    fn wrong_forms_are_errors() {
        // Primitive where EXPLICIT needs constructed; constructed IMPLICIT INTEGER;
        // another number; another class.
        for der in [
            &[0x41, 0x03, 0x02, 0x01, 0x05][..],
            &[0x61, 0x01, 0x05],
            &[0x62, 0x03, 0x02, 0x01, 0x05],
            &[0xA1, 0x03, 0x02, 0x01, 0x05],
        ] {
            assert!(Explicit::<APPLICATION, 1, u8>::from_der(der).is_err(), "{der:02x?}");
            assert!(Implicit::<APPLICATION, 1, u8>::from_der(der).is_err(), "{der:02x?}");
        }
        // The wrapped element must fill the tagged one.
        assert!(Explicit::<APPLICATION, 1, u8>::from_der(&[0x61, 0x04, 0x02, 0x01, 0x05, 0x00]).is_err());
    }

    #[test]
    fn tagged_value_fields_follow_the_absence_rule() {
        // [APPLICATION 1] EXPLICIT INTEGER 5, then [PRIVATE 300] IMPLICIT INTEGER 7.
        let der = [0x61, 0x03, 0x02, 0x01, 0x05, 0xDF, 0x82, 0x2C, 0x01, 0x07];
        let p300 = TagNumber::new(300);
        let mut reader = SliceReader::new(&der).unwrap();
        // Not next: absent, nothing consumed.
        assert_eq!(TaggedValue::<u8>::decode_explicit(&mut reader, Class::Private, TagNumber::N1).unwrap(), None);
        assert_eq!(TaggedValue::<u8>::decode_explicit(&mut reader, Class::ContextSpecific, TagNumber::N1).unwrap(), None);
        assert_eq!(reader.position(), Length::ZERO);
        let one = TaggedValue::<u8>::decode_explicit(&mut reader, Class::Application, TagNumber::N1).unwrap().unwrap();
        assert_eq!(one.value, 5);
        assert_eq!(one.as_ref().to_der().unwrap(), der[..5]);
        // Right tag, wrong form: an error.
        assert!(TaggedValue::<u8>::decode_explicit(&mut reader, Class::Private, p300).is_err());
        let seven = TaggedValue::<u8>::decode_implicit(&mut reader, Class::Private, p300).unwrap().unwrap();
        assert_eq!((seven.value, seven.tag_mode), (7, TagMode::Implicit));
        assert_eq!(seven.as_ref().to_der().unwrap(), der[5..]);
        assert_eq!(TaggedValue::<u8>::decode_implicit(&mut reader, Class::Private, p300).unwrap(), None);
    }
}
