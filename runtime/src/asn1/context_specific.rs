//! Context-specific tagging, EXPLICIT and IMPLICIT.
//!
//! # When a tagged field counts as absent
//!
//! [`ContextSpecific::decode_explicit`] and [`ContextSpecific::decode_implicit`]
//! return `Ok(None)`, consuming nothing, exactly when the current container is
//! at its end or its next element's tag is not context-specific with the
//! requested number. They never skip elements. A context-specific element with
//! the requested number but the wrong constructed bit is an error, not an
//! absence: it is this field, badly encoded.
//!
//! Why nothing is skipped: DER writes the fields of a SEQUENCE in definition
//! order, so an element with another number is either a later field (this one
//! being absent, which `None` reports and the caller's OPTIONAL or DEFAULT
//! handling resolves) or an element the definition does not know. Skipping
//! unknown lower-numbered elements would silently drop data and accept
//! misordered input; left in place, an unknown element is reported by the
//! next field's decoder or, at the end, by the enclosing `read_nested` as
//! trailing data. So an extensible type decodes every field it knows exactly
//! as a non-extensible one does, and refuses additions it does not know
//! rather than losing them.

use crate::{
    Choice, Class, Decode, DecodeValue, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, Tag,
    TagMode, TagNumber, Tagged, Writer,
};

use super::tagged::{decode_explicit_in, decode_implicit_in, encode_tagged_value, tag_is_constructed, tagged_value_len};

/// A decoded context-specific field: its tag number, how it was tagged, and
/// the inner value.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct ContextSpecific<T> {
    /// The context-specific tag number.
    pub tag_number: TagNumber,
    /// EXPLICIT (the element wraps the inner element) or IMPLICIT (its tag
    /// replaces the inner element's own).
    pub tag_mode: TagMode,
    /// The inner value.
    pub value: T,
}

/// A type whose content can stand behind an IMPLICIT context-specific tag:
/// it decodes its content under a header that carries that tag, and says
/// which form (primitive or constructed) the tag must have. Every
/// [`FixedTag`] type with [`DecodeValue`] has it (the form of its own tag);
/// [`crate::asn1::AnyRef`] takes either form and keeps it.
pub trait DecodeImplicit<'a>: DecodeValue<'a> {
    /// Whether an IMPLICIT tag with this constructed bit can carry a value of
    /// this type.
    fn accepts_constructed(constructed: bool) -> bool;
}

impl<'a, T: DecodeValue<'a> + FixedTag> DecodeImplicit<'a> for T {
    fn accepts_constructed(constructed: bool) -> bool {
        constructed == T::TAG.is_constructed()
    }
}

impl<T> ContextSpecific<T> {
    /// Decodes an EXPLICIT `[number]` field, or returns `None` if it is absent.
    pub fn decode_explicit<'a, R: Reader<'a>>(reader: &mut R, number: TagNumber) -> Result<Option<Self>>
    where
        T: Decode<'a>,
    {
        decode_explicit_in(reader, Class::ContextSpecific, number, |value| ContextSpecific {
            tag_number: number,
            tag_mode: TagMode::Explicit,
            value,
        })
    }

    /// Decodes an IMPLICIT `[number]` field, or returns `None` if it is absent.
    /// The content is decoded as `T`'s content; the tag's constructed bit
    /// must be `T`'s (any bit, for [`crate::asn1::AnyRef`]).
    pub fn decode_implicit<'a, R: Reader<'a>>(reader: &mut R, number: TagNumber) -> Result<Option<Self>>
    where
        T: DecodeImplicit<'a>,
    {
        decode_implicit_in(reader, Class::ContextSpecific, number, |value| ContextSpecific {
            tag_number: number,
            tag_mode: TagMode::Implicit,
            value,
        })
    }

    /// Decodes an EXPLICIT context-specific field of any number (same as
    /// [`Decode::decode`]).
    pub fn decode<'a, R: Reader<'a>>(reader: &mut R) -> Result<Self>
    where
        T: Decode<'a>,
    {
        let position = reader.position();
        let header = Header::decode(reader)?;
        let Tag::ContextSpecific { constructed: true, number } = header.tag else {
            return Err(Error::at(ErrorKind::TagUnexpected { expected: None, actual: header.tag }, position));
        };
        let value = reader.read_nested(header.length, |reader| reader.decode())?;
        Ok(ContextSpecific { tag_number: number, tag_mode: TagMode::Explicit, value })
    }

    /// A borrowed view for encoding.
    pub fn as_ref(&self) -> ContextSpecificRef<'_, T> {
        ContextSpecificRef { tag_number: self.tag_number, tag_mode: self.tag_mode, value: &self.value }
    }
}

/// Decodes an EXPLICIT context-specific element of any number.
impl<'a, T: Decode<'a>> Decode<'a> for ContextSpecific<T> {
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        ContextSpecific::decode(reader)
    }
}

/// Accepts any constructed context-specific tag (EXPLICIT tagging).
impl<'a, T: Decode<'a> + Tagged> Choice<'a> for ContextSpecific<T> {
    fn can_decode(tag: Tag) -> bool {
        matches!(tag, Tag::ContextSpecific { constructed: true, .. })
    }
}

impl<T: EncodeValue + Tagged> EncodeValue for ContextSpecific<T> {
    fn value_len(&self) -> Result<Length> {
        self.as_ref().value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.as_ref().encode_value(writer)
    }
}

impl<T: Tagged> Tagged for ContextSpecific<T> {
    fn tag(&self) -> Tag {
        self.as_ref().tag()
    }
}

/// A context-specific field to encode: its tag number, tagging mode and a
/// reference to the inner value.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct ContextSpecificRef<'r, T: ?Sized> {
    /// The context-specific tag number.
    pub tag_number: TagNumber,
    /// EXPLICIT or IMPLICIT.
    pub tag_mode: TagMode,
    /// The inner value.
    pub value: &'r T,
}

impl<T: EncodeValue + Tagged + ?Sized> EncodeValue for ContextSpecificRef<'_, T> {
    fn value_len(&self) -> Result<Length> {
        tagged_value_len(self.tag_mode, self.value)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_tagged_value(self.tag_mode, self.value, writer)
    }
}

/// EXPLICIT tags are constructed; IMPLICIT ones are constructed when the
/// inner value's tag is.
impl<T: Tagged + ?Sized> Tagged for ContextSpecificRef<'_, T> {
    fn tag(&self) -> Tag {
        Tag::ContextSpecific { constructed: tag_is_constructed(self.tag_mode, self.value), number: self.tag_number }
    }
}

impl<T: Tagged + ?Sized> Tagged for &ContextSpecificRef<'_, T> {
    fn tag(&self) -> Tag {
        (**self).tag()
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Encode, SliceReader};

    #[test]
    fn encodings() {
        let five = 5u8;
        let explicit = ContextSpecificRef { tag_number: TagNumber::N1, tag_mode: TagMode::Explicit, value: &five };
        assert_eq!(explicit.to_der().unwrap(), [0xA1, 0x03, 0x02, 0x01, 0x05]);
        let implicit = ContextSpecificRef { tag_mode: TagMode::Implicit, ..explicit };
        assert_eq!(implicit.to_der().unwrap(), [0x81, 0x01, 0x05]);
        let list = vec![five];
        let implicit_seq = ContextSpecificRef { tag_number: TagNumber::N2, tag_mode: TagMode::Implicit, value: &list };
        assert_eq!(implicit_seq.to_der().unwrap(), [0xA2, 0x03, 0x02, 0x01, 0x05]);
    }

    #[test]
    fn any_element_behind_an_implicit_tag() {
        use crate::asn1::AnyRef;
        // [0] constructed (an otherName's SEQUENCE content), then [3] primitive.
        let der = [0xA0, 0x05, 0x06, 0x03, 0x2A, 0x03, 0x04, 0x83, 0x01, 0xFF];
        let mut reader = SliceReader::new(&der).unwrap();
        let other = ContextSpecific::<AnyRef<'_>>::decode_implicit(&mut reader, TagNumber::N0).unwrap().unwrap();
        assert_eq!(other.value.tag(), Tag::ContextSpecific { constructed: true, number: TagNumber::N0 });
        assert_eq!(other.value.value(), &der[2..7]);
        let prim = ContextSpecific::<AnyRef<'_>>::decode_implicit(&mut reader, TagNumber::N3).unwrap().unwrap();
        assert_eq!(prim.value.value(), [0xFF]);
        assert!(reader.is_finished());
        // Each re-encodes with the form it was read with.
        for (cs, bytes) in [(other, &der[..7]), (prim, &der[7..])] {
            let tagged = ContextSpecificRef { tag_number: cs.tag_number, tag_mode: TagMode::Implicit, value: &cs.value };
            assert_eq!(tagged.to_der().unwrap(), bytes);
        }
        // A value built with its untagged tag takes that tag's form.
        let content = [0x06, 0x03, 0x2A, 0x03, 0x04];
        let built = AnyRef::new(Tag::Sequence, &content).unwrap();
        let tagged = ContextSpecificRef { tag_number: TagNumber::N0, tag_mode: TagMode::Implicit, value: &built };
        assert_eq!(tagged.to_der().unwrap(), &der[..7]);
        // Fixed-tag types still insist on their own form.
        let mut reader = SliceReader::new(&der).unwrap();
        let e = ContextSpecific::<u8>::decode_implicit(&mut reader, TagNumber::N0).unwrap_err();
        let expected = Tag::ContextSpecific { constructed: false, number: TagNumber::N0 };
        assert_eq!(e.kind(), ErrorKind::TagUnexpected { expected: Some(expected), actual: other.value.tag() });
    }

    #[test]
    fn absence_rule() {
        // [1] EXPLICIT INTEGER 5 followed by [0] IMPLICIT INTEGER 7.
        let der = [0xA1, 0x03, 0x02, 0x01, 0x05, 0x80, 0x01, 0x07];
        let mut reader = SliceReader::new(&der).unwrap();
        // [0] is not next: absent, nothing consumed, nothing skipped.
        assert_eq!(ContextSpecific::<u8>::decode_explicit(&mut reader, TagNumber::N0).unwrap(), None);
        assert_eq!(ContextSpecific::<u8>::decode_implicit(&mut reader, TagNumber::N2).unwrap(), None);
        assert_eq!(reader.position(), Length::ZERO);
        let one = ContextSpecific::<u8>::decode_explicit(&mut reader, TagNumber::N1).unwrap().unwrap();
        assert_eq!((one.tag_number, one.value), (TagNumber::N1, 5));
        // Right number, wrong form: an error, not an absence.
        let e = ContextSpecific::<u8>::decode_explicit(&mut reader, TagNumber::N0).unwrap_err();
        assert_eq!(e.position(), Some(Length::new(5)));
        let zero = ContextSpecific::<u8>::decode_implicit(&mut reader, TagNumber::N0).unwrap().unwrap();
        assert_eq!(zero.value, 7);
        // End of input: absent.
        assert_eq!(ContextSpecific::<u8>::decode_implicit(&mut reader, TagNumber::N0).unwrap(), None);
        // A universal element is not a context-specific field.
        let mut reader = SliceReader::new(&[0x02, 0x01, 0x05]).unwrap();
        assert_eq!(ContextSpecific::<u8>::decode_explicit(&mut reader, TagNumber::N0).unwrap(), None);
        assert!(ContextSpecific::<u8>::decode(&mut reader).is_err());
    }
}
