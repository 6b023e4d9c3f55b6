//! Output sinks for encoders.

use crate::{EncodeValue, Error, ErrorKind, Header, Length, Result, Tag};

/// Where encoders write their bytes.
pub trait Writer {
    /// Appends `bytes`.
    fn write(&mut self, bytes: &[u8]) -> Result<()>;

    /// Appends one byte.
    fn write_byte(&mut self, byte: u8) -> Result<()> {
        self.write(&[byte])
    }

    /// Appends a whole element: `tag`, the length of `value`'s content, and
    /// the content. Every [`crate::Encode`] implementation from the blanket
    /// one for [`EncodeValue`] types writes through this, so that a writer
    /// that can patch its output may write the content first and the length
    /// after, instead of asking `value` for it.
    fn write_element<T: EncodeValue + ?Sized>(&mut self, tag: Tag, value: &T) -> Result<()>
    where
        Self: Sized,
    {
        Header::new(tag, value.value_len()?).encode(self)?;
        value.encode_value(self)
    }
}

/// Counts the bytes written to it and keeps none: how a value's content
/// length is found from its encoder. An element is counted from its
/// header and its value's own length, without writing its content.
#[derive(Default)]
pub(crate) struct LengthCounter(Length);

impl LengthCounter {
    pub(crate) fn len(&self) -> Length {
        self.0
    }
}

impl Writer for LengthCounter {
    #[inline]
    fn write(&mut self, bytes: &[u8]) -> Result<()> {
        self.0 = (self.0 + Length::try_from(bytes.len())?)?;
        Ok(())
    }

    #[inline]
    fn write_byte(&mut self, _: u8) -> Result<()> {
        self.0 = (self.0 + Length::ONE)?;
        Ok(())
    }

    #[inline]
    fn write_element<T: EncodeValue + ?Sized>(&mut self, tag: Tag, value: &T) -> Result<()> {
        let value_len = value.value_len()?;
        self.0 = ((self.0 + Header::new(tag, value_len).encoded_len())? + value_len)?;
        Ok(())
    }
}

/// Appends to the vector. A constructed element's content is written first
/// and its length filled in after: asking a SEQUENCE for its content length
/// would add up the lengths of its whole subtree again at every level.
impl Writer for Vec<u8> {
    #[inline]
    fn write(&mut self, bytes: &[u8]) -> Result<()> {
        self.extend_from_slice(bytes);
        Ok(())
    }

    #[inline]
    fn write_byte(&mut self, byte: u8) -> Result<()> {
        self.push(byte);
        Ok(())
    }

    #[inline]
    fn write_element<T: EncodeValue + ?Sized>(&mut self, tag: Tag, value: &T) -> Result<()> {
        if !tag.is_constructed() {
            // Primitive content knows its length at no cost.
            push_header(self, Header::new(tag, value.value_len()?));
            return value.encode_value(self);
        }
        match tag.single_octet() {
            // With the length octet, or the first of them, filled in below.
            Some(identifier) => self.extend_from_slice(&[identifier, 0]),
            None => {
                let mut identifier = [0u8; 6];
                let identifier_len = tag.write_into(&mut identifier);
                self.extend_from_slice(identifier.get(..identifier_len).unwrap_or(&[]));
                self.push(0);
            }
        }
        let start = self.len();
        value.encode_value(self)?;
        patch_length(self, start)
    }
}

#[inline(always)]
fn push_header(bytes: &mut Vec<u8>, header: Header) {
    let length = header.length.value();
    match header.tag.single_octet() {
        Some(identifier) if length < 0x80 => bytes.extend_from_slice(&[identifier, length as u8]),
        _ => push_long_header(bytes, header),
    }
}

fn push_long_header(bytes: &mut Vec<u8>, header: Header) {
    let mut buffer = [0u8; 11];
    let len = header.write_into(&mut buffer);
    bytes.extend_from_slice(buffer.get(..len).unwrap_or(&[]));
}

/// Fills in the length of the content from `start` to the end, whose first
/// length octet is at `start - 1`, moving the content up for the long form.
#[inline]
fn patch_length(bytes: &mut Vec<u8>, start: usize) -> Result<()> {
    let end = bytes.len();
    let len = end - start;
    if len < 0x80 {
        if let Some(octet) = bytes.get_mut(start - 1) {
            *octet = len as u8; // fits in 7 bits
        }
        return Ok(());
    }
    long_length(bytes, start, end, len)
}

fn long_length(bytes: &mut Vec<u8>, start: usize, end: usize, len: usize) -> Result<()> {
    let len = u32::try_from(len).map_err(|_| Error::new(ErrorKind::LengthOverflow))?;
    let count = 4 - (len.leading_zeros() / 8) as usize;
    bytes.resize(end + count, 0);
    bytes.copy_within(start..end, start + count);
    let octets = len.to_be_bytes();
    if let Some(first) = bytes.get_mut(start - 1) {
        *first = 0x80 | count as u8;
    }
    if let (Some(target), Some(source)) = (bytes.get_mut(start..start + count), octets.get(4 - count..)) {
        target.copy_from_slice(source);
    }
    Ok(())
}

#[cfg(test)]
mod tests {
    use core::cell::Cell;

    use crate::{Encode, EncodeValue, Length, Result, Sequence, Writer};

    /// A SEQUENCE of `depth` SEQUENCEs one inside the other, around an
    /// OCTET STRING; it counts the calls of its encoders and leaves its
    /// length to the counting default.
    struct Nested<'c> {
        depth: usize,
        calls: &'c Cell<usize>,
    }

    impl EncodeValue for Nested<'_> {
        fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
            self.calls.set(self.calls.get() + 1);
            match self.depth {
                0 => crate::asn1::OctetStringRef::new(&[7u8; 200])?.encode(writer),
                d => Nested { depth: d - 1, calls: self.calls }.encode(writer),
            }
        }
    }

    impl<'a> Sequence<'a> for Nested<'_> {}

    #[test]
    fn counted_lengths_are_the_encoding_and_ask_each_level_once() {
        let calls = Cell::new(0);
        let value = Nested { depth: 24, calls: &calls };
        let der = value.to_der().unwrap();
        // 200 octets, then 24 + 1 SEQUENCE headers of 3 octets (lengths
        // 0x80..=0xFF) or 4 (0x100 and up), each around the last.
        let mut len = 200 + 3;
        for _ in 0..25 {
            len += if len < 0x80 { 2 } else if len < 0x100 { 3 } else { 4 };
        }
        assert_eq!(der.len(), len);
        assert_eq!(value.value_len().unwrap(), Length::try_from(len - 4).unwrap());
        // The count encodes each level once and asks it for nothing more:
        // a count that encoded what it counted would make 2^25 calls.
        calls.set(0);
        value.value_len().unwrap();
        assert_eq!(calls.get(), 25);
    }
}
