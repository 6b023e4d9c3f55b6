//! Output sinks for encoders.

use crate::{EncodeValue, Error, ErrorKind, Header, Result, Tag};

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
