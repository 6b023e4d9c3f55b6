//! What derived decoders and encoders call for a tagged, OPTIONAL, typed or
//! DEFAULT field: one call with plain arguments each, where mapping closures
//! and `transpose` chains would cost the compiler more for every field.
//!
//! A required tagged field is read as an OPTIONAL one is (see the absence
//! rule of [`ContextSpecific`](crate::asn1::ContextSpecific)), so that an
//! absent one is reported by [`Tag::absent_error`](crate::Tag::absent_error):
//! at the element that stands in its place (nothing consumed) or at the end
//! of the container.

use crate::asn1::{decode_explicit_in, decode_implicit_in, ContextSpecificRef, DecodeImplicit, TaggedValueRef};
use crate::{Class, Decode, EncodeRef, Error, Reader, Result, TagMode, TagNumber};

/// A required EXPLICIT `[number]` field.
#[inline]
pub fn explicit<'a, T: Decode<'a>>(reader: &mut impl Reader<'a>, number: TagNumber) -> Result<T> {
    tagged_explicit(reader, Class::ContextSpecific, number)
}

/// An OPTIONAL EXPLICIT `[number]` field: `None` when it is absent.
#[inline]
pub fn explicit_optional<'a, T: Decode<'a>>(reader: &mut impl Reader<'a>, number: TagNumber) -> Result<Option<T>> {
    decode_explicit_in(reader, Class::ContextSpecific, number, |value| value)
}

/// A required IMPLICIT `[number]` field; `constructed` is the tag's form
/// that the error for an absent one names.
#[inline]
pub fn implicit<'a, T: DecodeImplicit<'a>>(
    reader: &mut impl Reader<'a>,
    number: TagNumber,
    constructed: bool,
) -> Result<T> {
    tagged_implicit(reader, Class::ContextSpecific, number, constructed)
}

/// An OPTIONAL IMPLICIT `[number]` field: `None` when it is absent.
#[inline]
pub fn implicit_optional<'a, T: DecodeImplicit<'a>>(
    reader: &mut impl Reader<'a>,
    number: TagNumber,
) -> Result<Option<T>> {
    decode_implicit_in(reader, Class::ContextSpecific, number, |value| value)
}

/// A required EXPLICIT `[class number]` field.
#[inline]
pub fn tagged_explicit<'a, T: Decode<'a>>(reader: &mut impl Reader<'a>, class: Class, number: TagNumber) -> Result<T> {
    match decode_explicit_in(reader, class, number, |value| value)? {
        Some(value) => Ok(value),
        None => Err(class.tag(true, number).absent_error(reader)),
    }
}

/// An OPTIONAL EXPLICIT `[class number]` field: `None` when it is absent.
#[inline]
pub fn tagged_explicit_optional<'a, T: Decode<'a>>(
    reader: &mut impl Reader<'a>,
    class: Class,
    number: TagNumber,
) -> Result<Option<T>> {
    decode_explicit_in(reader, class, number, |value| value)
}

/// A required IMPLICIT `[class number]` field; `constructed` is the tag's
/// form that the error for an absent one names.
#[inline]
pub fn tagged_implicit<'a, T: DecodeImplicit<'a>>(
    reader: &mut impl Reader<'a>,
    class: Class,
    number: TagNumber,
    constructed: bool,
) -> Result<T> {
    match decode_implicit_in(reader, class, number, |value| value)? {
        Some(value) => Ok(value),
        None => Err(class.tag(constructed, number).absent_error(reader)),
    }
}

/// An OPTIONAL IMPLICIT `[class number]` field: `None` when it is absent.
#[inline]
pub fn tagged_implicit_optional<'a, T: DecodeImplicit<'a>>(
    reader: &mut impl Reader<'a>,
    class: Class,
    number: TagNumber,
) -> Result<Option<T>> {
    decode_implicit_in(reader, class, number, |value| value)
}

/// An OPTIONAL field's value under a `[number]` tag, to encode.
#[inline]
pub fn tag_optional<T: ?Sized>(
    value: Option<&T>,
    tag_number: TagNumber,
    tag_mode: TagMode,
) -> Option<ContextSpecificRef<'_, T>> {
    value.map(|value| ContextSpecificRef { tag_number, tag_mode, value })
}

/// An OPTIONAL field's value under a `[class number]` tag, to encode.
#[inline]
pub fn class_tag_optional<T: ?Sized>(
    value: Option<&T>,
    class: Class,
    tag_number: TagNumber,
    tag_mode: TagMode,
) -> Option<TaggedValueRef<'_, T>> {
    value.map(|value| TaggedValueRef { class, tag_number, tag_mode, value })
}

/// An OPTIONAL value converted by `convert` (a runtime type's `new` or
/// `try_from`), or the first error.
#[inline]
pub fn convert_optional<A, B, E>(
    value: Option<A>,
    convert: impl FnOnce(A) -> core::result::Result<B, E>,
) -> Result<Option<B>>
where
    Error: From<E>,
{
    match value {
        Some(value) => Ok(Some(convert(value)?)),
        None => Ok(None),
    }
}

/// A DEFAULT field to encode: `None` (left out) when it equals `default`.
#[inline]
pub fn unless_default<'r, T: PartialEq>(field: &'r T, default: T) -> Option<EncodeRef<'r, T>> {
    if *field == default {
        None
    } else {
        Some(EncodeRef(field))
    }
}

/// A DEFAULT field's `encoder` (a tag over a borrow of it): `None` (left
/// out) when the field equals `default`.
#[inline]
pub fn tagged_unless_default<T: PartialEq, E>(field: &T, default: T, encoder: E) -> Option<E> {
    if *field == default {
        None
    } else {
        Some(encoder)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Encode, ErrorKind, Length, SliceReader, Tag};

    /// Each decoder on a present element, on one of another tag (nothing
    /// consumed) and at the end: a required one names its tag, in the form
    /// that it expects, at the element that stands in its place.
    #[test]
    fn decoders_read_present_and_report_absent_fields() {
        let app = |constructed, n| Class::Application.tag(constructed, TagNumber::new(n));
        let cs = |constructed, n| Class::ContextSpecific.tag(constructed, TagNumber::new(n));
        // [0] EXPLICIT 5, [APPLICATION 1] IMPLICIT true, then a NULL.
        let der = [0xA0, 0x03, 0x02, 0x01, 0x05, 0x41, 0x01, 0xFF, 0x05, 0x00];
        let mut r = SliceReader::new(&der).unwrap();
        assert_eq!(explicit_optional::<u8>(&mut r, TagNumber::N0), Ok(Some(5)));
        assert_eq!(tagged_implicit::<bool>(&mut r, Class::Application, TagNumber::N1, false), Ok(true));
        let at_null = |e: Error| (e.kind(), e.position());
        let unexpected = |expected| ErrorKind::TagUnexpected { expected: Some(expected), actual: Tag::Null };
        let mut probe = r.clone();
        assert_eq!(
            at_null(explicit::<u8>(&mut probe, TagNumber::N2).unwrap_err()),
            (unexpected(cs(true, 2)), Some(Length::new(8)))
        );
        assert_eq!(
            at_null(implicit::<bool>(&mut probe, TagNumber::N3, false).unwrap_err()),
            (unexpected(cs(false, 3)), Some(Length::new(8)))
        );
        assert_eq!(
            at_null(tagged_explicit::<u8>(&mut probe, Class::Application, TagNumber::N4).unwrap_err()),
            (unexpected(app(true, 4)), Some(Length::new(8)))
        );
        assert_eq!(implicit_optional::<bool>(&mut probe, TagNumber::N3), Ok(None));
        assert_eq!(tagged_explicit_optional::<u8>(&mut probe, Class::Private, TagNumber::N0), Ok(None));
        assert_eq!(tagged_implicit_optional::<bool>(&mut probe, Class::Private, TagNumber::N0), Ok(None));
        r.decode::<crate::asn1::Null>().unwrap();
        let e = implicit::<bool>(&mut r, TagNumber::N3, true).unwrap_err();
        assert_eq!(e.kind(), ErrorKind::Missing { expected: Some(cs(true, 3)) });
    }

    /// The encoders' helpers give what the field's own encoding would be,
    /// or nothing for an absent OPTIONAL field and one at its default.
    #[test]
    fn encoders_leave_out_absent_and_default_fields() {
        let der = |v: &dyn Fn() -> Result<Vec<u8>>| v().unwrap();
        assert_eq!(
            der(&|| tag_optional(Some(&5u8), TagNumber::N1, TagMode::Explicit).to_der()),
            [0xA1, 0x03, 0x02, 0x01, 0x05]
        );
        assert_eq!(der(&|| tag_optional(None::<&u8>, TagNumber::N1, TagMode::Explicit).to_der()), []);
        assert_eq!(
            der(&|| class_tag_optional(Some(&true), Class::Private, TagNumber::N2, TagMode::Implicit).to_der()),
            [0xC2, 0x01, 0xFF]
        );
        assert_eq!(der(&|| unless_default(&7u8, 7).to_der()), []);
        assert_eq!(der(&|| unless_default(&8u8, 7).to_der()), [0x02, 0x01, 0x08]);
        assert_eq!(der(&|| tagged_unless_default(&7u8, 7, Some(1u8)).to_der()), []);
        let converted = convert_optional(Some("é"), crate::asn1::Utf8StringRef::new).unwrap();
        assert_eq!(converted.to_der().unwrap(), [0x0C, 0x02, 0xC3, 0xA9]);
        assert!(convert_optional(Some("é"), crate::asn1::PrintableStringRef::new).is_err());
        assert_eq!(convert_optional(None::<&str>, crate::asn1::PrintableStringRef::new), Ok(None));
    }
}
