//! BIT STRING.

use core::fmt;

use crate::traits::{impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, Writer};

/// A BIT STRING borrowed from the input: its octets and the number of unused
/// bits (0 to 7) at the end of the last one. DER requires those unused bits
/// to be zero, and an empty string to have no unused bits; both are checked.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct BitStringRef<'a> {
    unused_bits: u8,
    bytes: &'a [u8],
}

impl<'a> BitStringRef<'a> {
    /// A bit string of `bytes` whose last `unused_bits` bits are padding.
    pub fn new(unused_bits: u8, bytes: &'a [u8]) -> Result<Self> {
        check(unused_bits, bytes)?;
        // The initial octet must fit too.
        (Length::try_from(bytes.len())? + Length::ONE)?;
        Ok(BitStringRef { unused_bits, bytes })
    }

    /// A bit string of whole octets.
    pub fn from_bytes(bytes: &'a [u8]) -> Result<Self> {
        BitStringRef::new(0, bytes)
    }

    /// Number of unused bits at the end of the last octet.
    pub fn unused_bits(&self) -> u8 {
        self.unused_bits
    }

    /// The octets, including the padding bits of the last one.
    pub fn raw_bytes(&self) -> &'a [u8] {
        self.bytes
    }

    /// The octets if the string is a whole number of them.
    pub fn as_bytes(&self) -> Option<&'a [u8]> {
        (self.unused_bits == 0).then_some(self.bytes)
    }

    /// Number of bits.
    pub fn bit_len(&self) -> usize {
        self.bytes.len().saturating_mul(8).saturating_sub(self.unused_bits.into())
    }
}

fn check(unused_bits: u8, bytes: &[u8]) -> Result<()> {
    let padding_clear = match bytes.last() {
        Some(last) => unused_bits <= 7 && last & ((1u8 << unused_bits.min(7)) - 1) == 0,
        None => unused_bits == 0,
    };
    if padding_clear {
        Ok(())
    } else {
        Err(Error::new(ErrorKind::BitStringInvalid))
    }
}

impl<'a> DecodeValue<'a> for BitStringRef<'a> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        let (unused_bits, bytes) = content.split_first().ok_or(Error::at(ErrorKind::BitStringInvalid, position))?;
        check(*unused_bits, bytes).map_err(|e| e.or_position(position))?;
        Ok(BitStringRef { unused_bits: *unused_bits, bytes })
    }
}

impl EncodeValue for BitStringRef<'_> {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.bytes.len())? + Length::ONE
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write_byte(self.unused_bits)?;
        writer.write(self.bytes)
    }
}

impl_fixed_tag!(Tag::BitString => BitStringRef<'_>);
impl_value_ord!(BitStringRef<'_>);
impl_inherent_decode!(BitStringRef<'a>);

impl fmt::Debug for BitStringRef<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "BitStringRef({} unused, {:02x?})", self.unused_bits, self.bytes)
    }
}

impl<'a> TryFrom<&'a [u8]> for BitStringRef<'a> {
    type Error = Error;

    fn try_from(bytes: &'a [u8]) -> Result<Self> {
        BitStringRef::from_bytes(bytes)
    }
}

impl<'a> TryFrom<&&'a [u8]> for BitStringRef<'a> {
    type Error = Error;

    fn try_from(bytes: &&'a [u8]) -> Result<Self> {
        BitStringRef::from_bytes(bytes)
    }
}

impl<'a> TryFrom<&BitStringRef<'a>> for BitStringRef<'a> {
    type Error = Error;

    fn try_from(value: &BitStringRef<'a>) -> Result<Self> {
        Ok(*value)
    }
}

/// Whole octets, as a field of type `Vec<u8>` with `type = "BIT STRING"` has.
impl<'a> TryFrom<&'a Vec<u8>> for BitStringRef<'a> {
    type Error = Error;

    fn try_from(bytes: &'a Vec<u8>) -> Result<Self> {
        BitStringRef::from_bytes(bytes)
    }
}

/// Only whole octets convert ([`ErrorKind::BitStringInvalid`] otherwise).
impl TryFrom<BitStringRef<'_>> for Vec<u8> {
    type Error = Error;

    fn try_from(value: BitStringRef<'_>) -> Result<Vec<u8>> {
        <&[u8]>::try_from(value).map(<[u8]>::to_vec)
    }
}

/// Only whole octets convert ([`ErrorKind::BitStringInvalid`] otherwise).
impl<'a> TryFrom<BitStringRef<'a>> for &'a [u8] {
    type Error = Error;

    fn try_from(value: BitStringRef<'a>) -> Result<&'a [u8]> {
        value.as_bytes().ok_or(Error::new(ErrorKind::BitStringInvalid))
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode};

    #[test]
    fn encodings() {
        // X.690 8.6.4.2 example: '0A3B5F291CD'H as 44 bits, 4 unused.
        let der = [0x03, 0x07, 0x04, 0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD0];
        let bits = BitStringRef::from_der(&der).unwrap();
        assert_eq!((bits.unused_bits(), bits.bit_len()), (4, 44));
        assert_eq!(bits.to_der().unwrap(), der);
        assert_eq!(BitStringRef::from_der(&[0x03, 0x01, 0x00]).unwrap().bit_len(), 0);
        assert_eq!(BitStringRef::try_from(&[0xFFu8][..]).unwrap().to_der().unwrap(), [0x03, 0x02, 0x00, 0xFF]);
        assert!(<&[u8]>::try_from(bits).is_err());
    }

    #[test]
    fn rejections() {
        for der in [
            &[0x03, 0x00][..],             // no initial octet
            &[0x03, 0x02, 0x08, 0x00],     // 8 unused bits
            &[0x03, 0x01, 0x01],           // unused bits in an empty string
            &[0x03, 0x02, 0x01, 0x01],     // non-zero padding bit
        ] {
            let e = BitStringRef::from_der(der).unwrap_err();
            assert_eq!((e.kind(), e.position()), (ErrorKind::BitStringInvalid, Some(Length::new(2))), "{der:02x?}");
        }
        assert!(BitStringRef::new(8, &[0]).is_err());
    }

    #[test]
    fn owned_bytes_convert_as_whole_octets() {
        let bytes = vec![0x0f, 0xf0];
        let bits = BitStringRef::try_from(&bytes).unwrap();
        assert_eq!(bits.to_der().unwrap(), [0x03, 0x03, 0x00, 0x0f, 0xf0]);
        assert_eq!(Vec::<u8>::try_from(bits).unwrap(), bytes);
        let partial = BitStringRef::new(4, &[0xf0]).unwrap();
        assert_eq!(Vec::<u8>::try_from(partial).unwrap_err().kind(), ErrorKind::BitStringInvalid);
    }
}
