//! Reading DER: element headers and the reader that walks an input slice.

use crate::{Decode, Error, ErrorKind, Length, Result, Tag, Writer};

/// The deepest nesting of constructed elements a [`SliceReader`] accepts.
/// Decoding never recurses except through [`Reader::read_nested`], so this
/// bounds the stack that any input can make a decoder use.
pub const MAX_DEPTH: usize = 128;

/// The tag and length octets of an element.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Header {
    /// The element's tag.
    pub tag: Tag,
    /// The length of the element's content.
    pub length: Length,
}

impl Header {
    /// A header for `length` bytes of content under `tag`.
    pub const fn new(tag: Tag, length: Length) -> Self {
        Header { tag, length }
    }

    /// Parses a header at the start of `bytes`, which begin at byte offset
    /// `offset` of the input, and returns it with the number of header bytes.
    /// The content length must fit in what follows the header in `bytes`.
    #[inline]
    pub fn parse(bytes: &[u8], offset: Length) -> Result<(Header, Length)> {
        let (tag, tag_len) = Tag::parse(bytes, offset)?;
        let tag_len = tag_len.as_usize();
        // Short-form length: the common case, checked inline.
        if let Some(first) = bytes.get(tag_len) {
            if *first < 0x80 {
                let length = u32::from(*first);
                if length as usize > bytes.len() - tag_len - 1 {
                    return Err(crate::traits::error_at(ErrorKind::LengthOverrun, offset, tag_len));
                }
                // At most 6 + 1 octets.
                return Ok((Header::new(tag, Length::new(length)), Length::new(tag_len as u32 + 1)));
            }
        }
        Self::parse_long_length(bytes, offset, tag, tag_len)
    }

    /// [`Header::parse`] past the tag for everything but a valid short-form length.
    #[cold]
    fn parse_long_length(bytes: &[u8], offset: Length, tag: Tag, tag_len: usize) -> Result<(Header, Length)> {
        let at = |index: usize, kind: ErrorKind| crate::traits::error_at(kind, offset, index);
        let first = *bytes.get(tag_len).ok_or_else(|| at(tag_len, ErrorKind::Truncated))?;
        let (length, header_len): (u32, usize) = match first {
            0x00..=0x7F => (first.into(), tag_len + 1),
            0x80 => return Err(at(tag_len, ErrorKind::IndefiniteLength)),
            0x81..=0x84 => {
                let count = usize::from(first & 0x7F);
                let mut value: u32 = 0;
                for i in 0..count {
                    let index = tag_len + 1 + i;
                    let octet = *bytes.get(index).ok_or_else(|| at(index, ErrorKind::Truncated))?;
                    if i == 0 && octet == 0 {
                        return Err(at(index, ErrorKind::LengthNonMinimal));
                    }
                    // At most 4 octets, so this never shifts bits out.
                    value = (value << 8) | u32::from(octet);
                }
                if value < 0x80 {
                    return Err(at(tag_len, ErrorKind::LengthNonMinimal));
                }
                (value, tag_len + 1 + count)
            }
            _ => return Err(at(tag_len, ErrorKind::LengthOverflow)),
        };
        let available = bytes.len().saturating_sub(header_len);
        if length as usize > available {
            return Err(at(tag_len, ErrorKind::LengthOverrun));
        }
        // At most 6 + 5 octets.
        Ok((Header::new(tag, Length::new(length)), Length::new(header_len as u32)))
    }

    /// Reads a header from `reader`.
    #[inline(always)]
    pub fn decode<'a, R: Reader<'a>>(reader: &mut R) -> Result<Header> {
        match reader.read_short_header() {
            Some(header) => Ok(header),
            None => reader.read_header(),
        }
    }

    /// Number of bytes of this header's encoding.
    #[inline]
    pub fn encoded_len(&self) -> Length {
        // At most 6 + 5 bytes.
        Length::new(self.tag.encoded_len().value() + self.length.encoded_len().value())
    }

    /// Writes this header.
    #[inline]
    pub fn encode(&self, writer: &mut impl Writer) -> Result<()> {
        let mut buffer = [0u8; 11];
        let len = self.write_into(&mut buffer);
        writer.write(buffer.get(..len).unwrap_or(&[]))
    }

    /// Writes the header's octets into `buffer` and returns how many.
    #[inline]
    pub(crate) fn write_into(&self, buffer: &mut [u8; 11]) -> usize {
        let mut tag = [0u8; 6];
        let tag_len = self.tag.write_into(&mut tag);
        buffer[..6].copy_from_slice(&tag);
        let value = self.length.value();
        if value < 0x80 {
            buffer[tag_len] = value as u8; // fits in 7 bits
            return tag_len + 1;
        }
        let significant = 4 - (value.leading_zeros() / 8) as usize;
        buffer[tag_len] = 0x80 | significant as u8;
        let bytes = value.to_be_bytes();
        buffer[tag_len + 1..tag_len + 1 + significant].copy_from_slice(&bytes[4 - significant..]);
        tag_len + 1 + significant
    }
}

/// A source of DER input, walked element by element. Generated code uses
/// [`Reader::read_nested`], [`Reader::decode`] and [`Reader::peek_tag`].
pub trait Reader<'a>: Sized {
    /// The bytes not yet read in the current container.
    fn remaining(&self) -> &'a [u8];

    /// Byte offset of the next byte from the start of the input.
    fn position(&self) -> Length;

    /// Reads the next `len` bytes of the current container.
    fn read_slice(&mut self, len: Length) -> Result<&'a [u8]>;

    /// Reads the header of the next element (see [`Header::parse`]).
    fn read_header(&mut self) -> Result<Header> {
        let (header, header_len) = Header::parse(self.remaining(), self.position())?;
        self.read_slice(header_len)?;
        Ok(header)
    }

    /// Reads the next `len` bytes of the current container if there are that
    /// many, as [`Reader::read_slice`] does; `None` (nothing consumed) leaves
    /// the fault to `read_slice`. A reader may do this faster.
    #[inline(always)]
    fn take(&mut self, len: Length) -> Option<&'a [u8]> {
        if len > self.remaining_len() {
            return None;
        }
        self.read_slice(len).ok()
    }

    /// Reads the header of the next element if it has a one-octet tag and a
    /// short-form length, which a reader may check faster than
    /// [`Reader::read_header`]; `None` (nothing consumed) leaves the header
    /// to `read_header`, which reports any fault.
    fn read_short_header(&mut self) -> Option<Header> {
        None
    }

    /// Runs `f` on a view of the next `len` bytes as the current container,
    /// and fails if `f` leaves any of them unread
    /// ([`ErrorKind::TrailingData`]) or if `len` runs past the current
    /// container ([`ErrorKind::LengthOverrun`]). Errors from `f` that have no
    /// position get the position where reading stopped.
    fn read_nested<T, F>(&mut self, len: Length, f: F) -> Result<T>
    where
        F: FnOnce(&mut Self) -> Result<T>;

    /// [`Reader::read_nested`] for the fields of a derived SEQUENCE named
    /// `ty`: `f` keeps the name of the field it is reading in its second
    /// argument (at first `first`), which an error on its way out is told.
    /// Called by generated code, in one call where locals and a match on the
    /// result would cost the compiler more.
    #[doc(hidden)]
    fn read_fields<T, F>(&mut self, len: Length, ty: &'static str, first: &'static str, f: F) -> Result<T>
    where
        F: FnOnce(&mut Self, &mut &'static str) -> Result<T>,
    {
        crate::decode_fields(ty, first, |field| self.read_nested(len, |reader| f(reader, field)))
    }

    /// Decodes one value of type `T`; errors that have no position get the
    /// offset where the value starts.
    #[inline(always)]
    fn decode<T: Decode<'a>>(&mut self) -> Result<T> {
        let position = self.position();
        Error::position_result(T::decode(self), position)
    }

    /// The tag of the next element, without consuming it. Fails at the end of
    /// the current container.
    #[inline(always)]
    fn peek_tag(&self) -> Result<Tag> {
        Tag::parse(self.remaining(), self.position()).map(|(tag, _)| tag)
    }

    /// The tag of the next element if its identifier is one valid octet,
    /// without consuming it; `None` leaves the rest to [`Reader::peek_tag`].
    #[inline(always)]
    fn peek_short_tag(&self) -> Option<Tag> {
        self.remaining().first().and_then(|octet| crate::tag::short_tag(*octet))
    }

    /// The header of the next element, without consuming it.
    fn peek_header(&self) -> Result<Header> {
        Header::parse(self.remaining(), self.position()).map(|(header, _)| header)
    }

    /// Number of bytes left in the current container.
    fn remaining_len(&self) -> Length {
        // A container never exceeds the input, whose length fits a Length.
        Length::try_from(self.remaining().len()).unwrap_or(Length::MAX)
    }

    /// Whether the current container is fully read.
    fn is_finished(&self) -> bool {
        self.remaining().is_empty()
    }

    /// Reads one byte.
    fn read_byte(&mut self) -> Result<u8> {
        let slice = self.read_slice(Length::ONE)?;
        slice.first().copied().ok_or_else(|| self.error(ErrorKind::Truncated))
    }

    /// An error of `kind` at the current position.
    fn error(&self, kind: ErrorKind) -> Error {
        Error::at(kind, self.position())
    }

    /// Succeeds with `value` only if the current container is fully read.
    fn finish<T>(&self, value: T) -> Result<T> {
        if self.is_finished() {
            Ok(value)
        } else {
            Err(self.error(ErrorKind::TrailingData { remaining: self.remaining_len() }))
        }
    }
}

/// A [`Reader`] over a byte slice.
#[derive(Clone, Debug)]
pub struct SliceReader<'a> {
    /// The whole input.
    input: &'a [u8],
    /// The unread bytes of the current container.
    rest: &'a [u8],
    /// Offset of `rest` in `input`.
    position: usize,
    depth: usize,
}

impl<'a> SliceReader<'a> {
    /// A reader over `bytes`, which may be at most 2^32 - 1 bytes long.
    pub fn new(bytes: &'a [u8]) -> Result<Self> {
        Length::try_from(bytes.len())?;
        Ok(SliceReader { input: bytes, rest: bytes, position: 0, depth: 0 })
    }

    #[cold]
    #[inline(never)]
    fn read_header_slow(&mut self) -> Result<Header> {
        if self.rest.is_empty() && self.depth > 0 {
            return Err(self.error(ErrorKind::Missing { expected: None }));
        }
        let (header, header_len) = Header::parse(self.rest, self.position())?;
        self.read_slice(header_len)?;
        Ok(header)
    }
}

impl<'a> Reader<'a> for SliceReader<'a> {
    #[inline]
    fn remaining(&self) -> &'a [u8] {
        self.rest
    }

    #[inline]
    fn position(&self) -> Length {
        // The input's length fits a Length (checked by `new`).
        Length::new(self.position as u32)
    }

    #[inline]
    fn read_slice(&mut self, len: Length) -> Result<&'a [u8]> {
        let len = len.as_usize();
        if len > self.rest.len() {
            return Err(self.error(ErrorKind::LengthOverrun));
        }
        let (slice, rest) = self.rest.split_at(len);
        self.rest = rest;
        self.position += len;
        Ok(slice)
    }

    /// A one-octet tag and a short-form length, the headers of nearly every
    /// element, are read inline; everything else by [`Header::parse`].
    #[inline(always)]
    fn read_header(&mut self) -> Result<Header> {
        match self.read_short_header() {
            Some(header) => Ok(header),
            None => self.read_header_slow(),
        }
    }

    /// At the end of a container (not of the whole input), the element
    /// wanted is missing rather than cut short.
    #[inline(always)]
    fn peek_tag(&self) -> Result<Tag> {
        if self.rest.is_empty() && self.depth > 0 {
            return Err(self.error(ErrorKind::Missing { expected: None }));
        }
        Tag::parse(self.rest, self.position()).map(|(tag, _)| tag)
    }

    #[inline(always)]
    fn take(&mut self, len: Length) -> Option<&'a [u8]> {
        let len = len.as_usize();
        if len > self.rest.len() {
            return None;
        }
        let (slice, rest) = self.rest.split_at(len);
        self.rest = rest;
        self.position += len;
        Some(slice)
    }

    #[inline(always)]
    fn read_short_header(&mut self) -> Option<Header> {
        // Short-form lengths, and the minimal one- and two-octet long forms
        // (128 to 65535 bytes: large SEQUENCEs, keys, signatures).
        let (tag, length, header_len) = match *self.rest {
            [identifier, length, ..] if length < 0x80 => (identifier, usize::from(length), 2),
            [identifier, 0x81, length, ..] if length >= 0x80 => (identifier, usize::from(length), 3),
            [identifier, 0x82, high, low, ..] if high != 0 => (identifier, usize::from(high) << 8 | usize::from(low), 4),
            _ => return None,
        };
        let tag = crate::tag::short_tag(tag)?;
        let content = self.rest.get(header_len..)?;
        if length > content.len() {
            return None;
        }
        self.rest = content;
        self.position += header_len;
        // At most 65535.
        Some(Header::new(tag, Length::new(length as u32)))
    }

    #[inline(always)]
    fn read_nested<T, F>(&mut self, len: Length, f: F) -> Result<T>
    where
        F: FnOnce(&mut Self) -> Result<T>,
    {
        let len = len.as_usize();
        if len > self.rest.len() {
            return Err(self.error(ErrorKind::LengthOverrun));
        }
        if self.depth >= MAX_DEPTH {
            return Err(self.error(ErrorKind::NestingTooDeep));
        }
        let (inner, after) = self.rest.split_at(len);
        self.rest = inner;
        self.depth += 1;
        let mut result = f(self);
        self.depth -= 1;
        if result.is_ok() && !self.rest.is_empty() {
            result = Err(self.error(ErrorKind::TrailingData { remaining: self.remaining_len() }));
        }
        if let Err(e) = &mut result {
            e.fill_position(self.position());
            // Reading stopped inside the container: what follows is the rest of the outer one.
            let outer_end = self.input.len() - after.len();
            self.rest = self.input.get(self.position..outer_end).unwrap_or(&[]);
        } else {
            self.rest = after;
        }
        result
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::asn1::OctetStringRef;
    use crate::Encode;

    #[test]
    fn length_forms_round_trip() {
        // Content lengths at each boundary of the short and long forms.
        let cases: [(usize, &[u8]); 6] = [
            (0, &[0x04, 0x00]),
            (0x7F, &[0x04, 0x7F]),
            (0x80, &[0x04, 0x81, 0x80]),
            (0xFF, &[0x04, 0x81, 0xFF]),
            (0x100, &[0x04, 0x82, 0x01, 0x00]),
            (0x1_0000, &[0x04, 0x83, 0x01, 0x00, 0x00]),
        ];
        for (len, header) in cases {
            let content = vec![0xAB; len];
            let der = OctetStringRef::new(&content).unwrap().to_der().unwrap();
            assert_eq!(der.get(..header.len()), Some(header), "{len}");
            assert_eq!(der.len(), header.len() + len);
            assert_eq!(OctetStringRef::from_der(&der).unwrap().as_bytes().len(), len);
        }
    }

    #[test]
    fn header_rejections() {
        let cases: [(&[u8], ErrorKind, u32); 13] = [
            (&[], ErrorKind::Truncated, 0),
            (&[0x04], ErrorKind::Truncated, 1),
            (&[0x04, 0x82, 0x01], ErrorKind::Truncated, 3),
            (&[0x30, 0x80, 0x00, 0x00], ErrorKind::IndefiniteLength, 1),
            (&[0x04, 0x81, 0x05, 0, 0, 0, 0, 0], ErrorKind::LengthNonMinimal, 1),
            (&[0x04, 0x82, 0x00, 0x80], ErrorKind::LengthNonMinimal, 2),
            (&[0x04, 0x85, 1, 0, 0, 0, 0], ErrorKind::LengthOverflow, 1),
            (&[0x04, 0x03, 0x00], ErrorKind::LengthOverrun, 1),
            (&[0x04, 0x01, 0x00, 0x00], ErrorKind::TrailingData { remaining: Length::ONE }, 3),
            // After a two-octet tag, the length faults are one octet further on.
            (&[0x5F, 0x1F, 0x80, 0x00, 0x00], ErrorKind::IndefiniteLength, 2),
            (&[0x7F, 0x20, 0x81, 0x05, 0, 0, 0, 0, 0], ErrorKind::LengthNonMinimal, 2),
            (&[0x7F, 0x20, 0x01], ErrorKind::LengthOverrun, 2),
            (&[0x5F, 0x1F], ErrorKind::Truncated, 2),
        ];
        for (der, kind, position) in cases {
            let e = OctetStringRef::from_der(der).unwrap_err();
            assert_eq!((e.kind(), e.position()), (kind, Some(Length::new(position))), "{der:02x?}");
        }
    }

    #[test]
    fn nested_lengths_are_checked_against_their_container() {
        // SEQUENCE of 3 bytes whose inner OCTET STRING claims 5.
        let der = [0x30, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00];
        let mut reader = SliceReader::new(&der).unwrap();
        let header = Header::decode(&mut reader).unwrap();
        let e = reader.read_nested(header.length, |r| r.decode::<OctetStringRef<'_>>()).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::LengthOverrun, Some(Length::new(3))));
        // A closure that leaves bytes unread.
        let der = [0x30, 0x04, 0x05, 0x00, 0x05, 0x00];
        let mut reader = SliceReader::new(&der).unwrap();
        let header = Header::decode(&mut reader).unwrap();
        let e = reader.read_nested(header.length, |r| r.decode::<crate::asn1::Null>()).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::TrailingData { remaining: Length::new(2) }, Some(Length::new(4))));
    }

    /// Recursion through `read_nested` stops at `MAX_DEPTH`.
    fn depth<'a>(reader: &mut SliceReader<'a>) -> Result<usize> {
        if reader.is_finished() {
            return Ok(0);
        }
        let header = Header::decode(reader)?;
        reader.read_nested(header.length, depth).map(|d| d + 1)
    }

    #[test]
    fn nesting_is_bounded() {
        let nested = |levels: usize| {
            let mut der: Vec<u8> = Vec::new();
            for _ in 0..levels {
                let mut outer = Vec::new();
                Header::new(Tag::Sequence, Length::try_from(der.len()).unwrap()).encode(&mut outer).unwrap();
                outer.extend_from_slice(&der);
                der = outer;
            }
            der
        };
        let ok = nested(MAX_DEPTH);
        assert_eq!(depth(&mut SliceReader::new(&ok).unwrap()).unwrap(), MAX_DEPTH);
        let deep = nested(MAX_DEPTH + 1);
        assert_eq!(depth(&mut SliceReader::new(&deep).unwrap()).unwrap_err().kind(), ErrorKind::NestingTooDeep);
    }
}
