//! ANY: an element kept undecoded.

use core::cmp::Ordering;

use crate::asn1::DecodeImplicit;
use crate::{
    Choice, Decode, DecodeValue, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, SliceReader,
    Tag, Tagged, ValueOrd, Writer,
};

/// Any element, kept as its tag and its borrowed content octets, and
/// re-encoded byte for byte. Decoding checks the header only (it does not
/// look inside the content, so it never recurses); [`AnyRef::decode_as`]
/// decodes the content strictly as a given type.
///
/// Under an IMPLICIT context-specific tag (a field or CHOICE variant with
/// `context_specific = "N"` and `tag_mode = "IMPLICIT"`, such as
/// GeneralName's `otherName [0]`), an `AnyRef` keeps the element undecoded:
/// its [`AnyRef::tag`] is then the context-specific tag as read, with the
/// constructed bit the element had, so that it re-encodes to the same bytes.
/// To encode a new value there, build it with the tag the content would have
/// untagged (`AnyRef::new(Tag::Sequence, content)` for a SEQUENCE): the
/// IMPLICIT tag takes its constructed bit.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct AnyRef<'a> {
    tag: Tag,
    value: &'a [u8],
}

impl<'a> AnyRef<'a> {
    /// An element of `tag` with content `value`.
    pub fn new(tag: Tag, value: &'a [u8]) -> Result<Self> {
        Length::try_from(value.len())?;
        Ok(AnyRef { tag, value })
    }

    /// The element's tag.
    pub fn tag(&self) -> Tag {
        self.tag
    }

    /// The content octets.
    pub fn value(&self) -> &'a [u8] {
        self.value
    }

    /// Decodes the content as a `T`, which must have this element's tag
    /// ([`ErrorKind::TagUnexpected`] otherwise). Positions in errors are
    /// relative to the content.
    pub fn decode_as<T: DecodeValue<'a> + FixedTag>(&self) -> Result<T> {
        if self.tag != T::TAG {
            return Err(T::TAG.unexpected_error(self.tag));
        }
        let mut reader = SliceReader::new(self.value)?;
        let header = Header::new(self.tag, reader.remaining_len());
        let value = T::decode_value(&mut reader, header)?;
        reader.finish(value)
    }

    /// Decodes this element's content as a sequence of elements, handing a
    /// reader over the content to `f`; for a SEQUENCE or SET whose parts are
    /// wanted one by one.
    pub fn sequence<T>(&self, f: impl FnOnce(&mut SliceReader<'a>) -> Result<T>) -> Result<T> {
        if !self.tag.is_constructed() {
            return Err(Error::new(ErrorKind::TagUnexpected { expected: Some(Tag::Sequence), actual: self.tag }));
        }
        let mut reader = SliceReader::new(self.value)?;
        let value = f(&mut reader)?;
        reader.finish(value)
    }
}

impl<'a> Decode<'a> for AnyRef<'a> {
    #[inline(always)]
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        let header = match reader.read_short_header() {
            Some(header) => header,
            None => Header::decode(reader)?,
        };
        AnyRef::decode_value(reader, header)
    }
}

/// The content under `header`, kept with `header`'s tag: this is how an
/// `AnyRef` takes the element behind an IMPLICIT tag.
impl<'a> DecodeValue<'a> for AnyRef<'a> {
    #[inline(always)]
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        match reader.take(header.length) {
            Some(value) => Ok(AnyRef { tag: header.tag, value }),
            None => Err(reader.error(ErrorKind::LengthOverrun)),
        }
    }
}

/// Takes an IMPLICIT tag of either form, primitive or constructed, and keeps
/// the form it was read with.
impl<'a> DecodeImplicit<'a> for AnyRef<'a> {
    fn accepts_constructed(_constructed: bool) -> bool {
        true
    }
}

impl EncodeValue for AnyRef<'_> {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.value.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self.value)
    }
}

impl Tagged for AnyRef<'_> {
    fn tag(&self) -> Tag {
        self.tag
    }
}

impl Tagged for &AnyRef<'_> {
    fn tag(&self) -> Tag {
        self.tag
    }
}

/// Accepts every tag: an OPTIONAL `AnyRef` takes whatever element comes next.
impl<'a> Choice<'a> for AnyRef<'a> {
    fn can_decode(_tag: Tag) -> bool {
        true
    }
}

/// Compares whole encodings, since values of different tags may meet.
impl ValueOrd for AnyRef<'_> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        crate::DerOrd::der_cmp(self, other)
    }
}

impl<'a> AnyRef<'a> {
    /// Decodes one element from `reader` (same as [`Decode::decode`]).
    pub fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        <Self as Decode<'a>>::decode(reader)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::asn1::ObjectIdentifier;
    use crate::Encode;

    #[test]
    fn keeps_and_reencodes_any_element() {
        // (element, header length)
        let cases: [(&[u8], usize); 7] = [
            (&[0x05, 0x00], 2),
            (&[0x30, 0x03, 0x02, 0x01, 0x05], 2),
            (&[0xBE, 0x00], 2),                                  // [30] constructed, empty
            (&[0x0E, 0x01, 0xAA], 2),                            // universal 14, no named variant
            (&[0x7F, 0x20, 0x00], 3),                            // [APPLICATION 32] constructed
            (&[0x1F, 0x1F, 0x01, 0xAA], 3),                      // universal 31
            (&[0xBF, 0x81, 0x00, 0x03, 0x02, 0x01, 0x05], 4),    // [128] constructed
        ];
        for (der, header_len) in cases {
            let any = AnyRef::from_der(der).unwrap();
            assert_eq!(any.value(), der.get(header_len..).unwrap(), "{der:02x?}");
            assert_eq!(any.to_der().unwrap(), der);
            assert_eq!(any.encoded_len().unwrap().as_usize(), der.len());
        }
        let any = AnyRef::from_der(&[0x06, 0x03, 0x55, 0x04, 0x03]).unwrap();
        assert_eq!(any.decode_as::<ObjectIdentifier>().unwrap().to_string(), "2.5.4.3");
        assert!(any.decode_as::<u8>().is_err());
    }

    #[test]
    fn high_tags_inside_containers() {
        use crate::asn1::{ContextSpecific, SetOf};
        use crate::{Class, Reader, TagNumber};
        // An attribute (SEQUENCE { OID 2.5.4.65, ANY }) whose value is [APPLICATION 32] {},
        // in a SET OF, as in a name.
        let der = [0x31, 0x0A, 0x30, 0x08, 0x06, 0x03, 0x55, 0x04, 0x41, 0x7F, 0x20, 0x00];
        let set = SetOf::<Vec<AnyRef<'_>>>::from_der(&der).unwrap();
        let [attribute] = set.as_slice() else { panic!("one attribute") };
        let value = attribute.get(1).unwrap();
        assert_eq!(value.tag(), Tag::Application { constructed: true, number: TagNumber::new(32) });
        assert_eq!((value.tag().class(), value.tag().number().value()), (Class::Application, 32));
        assert_eq!(set.to_der().unwrap(), der);
        // A high context-specific number is not [0]: absent, nothing consumed;
        // an OPTIONAL ANY takes it.
        let der = [0x9F, 0x20, 0x01, 0x07];
        let mut reader = SliceReader::new(&der).unwrap();
        assert_eq!(ContextSpecific::<u8>::decode_explicit(&mut reader, TagNumber::N0).unwrap(), None);
        assert_eq!(reader.peek_tag().unwrap(), Tag::ContextSpecific { constructed: false, number: TagNumber::new(32) });
        let any: Option<AnyRef<'_>> = reader.decode().unwrap();
        assert_eq!(any.map(|any| any.value()), Some(&[0x07][..]));
        // Non-minimal identifiers fail where they stand, also when peeked.
        let der = [0x30, 0x03, 0x5F, 0x80, 0x20];
        let e = Vec::<Option<AnyRef<'_>>>::from_der(&der).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::TagInvalid, Some(Length::new(3))));
    }
}
