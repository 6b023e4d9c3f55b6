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
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        let header = Header::decode(reader)?;
        AnyRef::decode_value(reader, header)
    }
}

/// The content under `header`, kept with `header`'s tag: this is how an
/// `AnyRef` takes the element behind an IMPLICIT tag.
impl<'a> DecodeValue<'a> for AnyRef<'a> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let value = reader.read_slice(header.length)?;
        Ok(AnyRef { tag: header.tag, value })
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
        let cases: [&[u8]; 4] = [
            &[0x05, 0x00],
            &[0x30, 0x03, 0x02, 0x01, 0x05],
            &[0xBE, 0x00],               // [30] constructed, empty
            &[0x0E, 0x01, 0xAA],         // universal 14, no named variant
        ];
        for der in cases {
            let any = AnyRef::from_der(der).unwrap();
            assert_eq!(any.value(), der.get(2..).unwrap());
            assert_eq!(any.to_der().unwrap(), der);
        }
        let any = AnyRef::from_der(&[0x06, 0x03, 0x55, 0x04, 0x03]).unwrap();
        assert_eq!(any.decode_as::<ObjectIdentifier>().unwrap().to_string(), "2.5.4.3");
        assert!(any.decode_as::<u8>().is_err());
    }
}
