//! BOOLEAN, INTEGER (Rust integers and [`IntegerRef`]) and NULL.

use core::cmp::Ordering;

use crate::traits::{error_at, impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, Tag, Writer};

impl<'a> DecodeValue<'a> for bool {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        match content {
            [0x00] => Ok(false),
            [0xFF] => Ok(true),
            _ => Err(Error::at(ErrorKind::BooleanInvalid, position)),
        }
    }
}

impl EncodeValue for bool {
    fn value_len(&self) -> Result<Length> {
        Ok(Length::ONE)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write_byte(if *self { 0xFF } else { 0x00 })
    }
}

impl_fixed_tag!(Tag::Boolean => bool);
impl_value_ord!(bool);

/// Checks that INTEGER content is non-empty and minimal: its first nine bits
/// are neither all zeros nor all ones.
pub(super) fn check_minimal(content: &[u8], position: Length) -> Result<()> {
    match content {
        [] => Err(Error::at(ErrorKind::IntegerNonMinimal, position)),
        [0x00, next, ..] if next & 0x80 == 0 => Err(Error::at(ErrorKind::IntegerNonMinimal, position)),
        [0xFF, next, ..] if next & 0x80 != 0 => Err(Error::at(ErrorKind::IntegerNonMinimal, position)),
        _ => Ok(()),
    }
}

/// Number of content octets of the minimal two's-complement form of a value
/// whose 128-bit pattern (sign-extended for negative values) is `bits`: its
/// significant bits and a sign bit, in whole octets (1 to 17).
#[inline]
fn minimal_len(bits: u128, negative: bool) -> usize {
    let magnitude = if negative { !bits } else { bits };
    let significant = 128 - magnitude.leading_zeros() as usize;
    significant / 8 + 1
}

macro_rules! impl_integer {
    ($($ty:ty: $wide:ty, $signed:expr;)+) => {
        $(
            impl<'a> DecodeValue<'a> for $ty {
                fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                    let (content, position) = read_content(reader, header)?;
                    check_minimal(content, position)?;
                    let negative = content.first().is_some_and(|b| b & 0x80 != 0);
                    let overflow = || Error::at(ErrorKind::IntegerOverflow, position);
                    if negative && !$signed {
                        return Err(overflow());
                    }
                    // The one leading zero that keeps a large unsigned value positive.
                    let content = match content {
                        [0x00, rest @ ..] if !rest.is_empty() && !$signed => rest,
                        _ => content,
                    };
                    // Sign-extend into the widest type, then narrow.
                    if content.len() > core::mem::size_of::<$wide>() {
                        return Err(overflow());
                    }
                    let mut value: $wide = if negative { !0 } else { 0 };
                    for byte in content {
                        value = (value << 8) | <$wide>::from(*byte);
                    }
                    <$ty>::try_from(value).map_err(|_| overflow())
                }
            }

            impl EncodeValue for $ty {
                #[inline]
                fn value_len(&self) -> Result<Length> {
                    Ok(Length::new(minimal_len(*self as i128 as u128, *self < 0 as $ty) as u32))
                }

                #[inline]
                fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                    let len = minimal_len(*self as i128 as u128, *self < 0 as $ty);
                    let bytes = <$wide>::from(*self).to_be_bytes();
                    if len > bytes.len() {
                        // A zero octet keeps the sign of a full-width unsigned value.
                        writer.write_byte(0)?;
                    }
                    writer.write(bytes.get(bytes.len().saturating_sub(len)..).unwrap_or(&[]))
                }
            }

            impl FixedTag for $ty {
                const TAG: Tag = Tag::Integer;
            }

            impl FixedTag for &$ty {
                const TAG: Tag = Tag::Integer;
            }

            /// Numeric order.
            impl crate::ValueOrd for $ty {
                fn value_cmp(&self, other: &Self) -> Result<Ordering> {
                    Ok(self.cmp(other))
                }
            }
        )+
    };
}

impl_integer! {
    u8: u128, false;
    u16: u128, false;
    u32: u128, false;
    u64: u128, false;
    u128: u128, false;
    i8: i128, true;
    i16: i128, true;
    i32: i128, true;
    i64: i128, true;
    i128: i128, true;
}

/// An INTEGER of any size, kept as its borrowed minimal two's-complement
/// big-endian content octets.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct IntegerRef<'a> {
    bytes: &'a [u8],
}

impl<'a> IntegerRef<'a> {
    /// An INTEGER from its content octets, which must be minimal
    /// two's complement (fails with [`ErrorKind::IntegerNonMinimal`]).
    pub fn new(bytes: &'a [u8]) -> Result<Self> {
        check_minimal(bytes, Length::ZERO).map_err(|e| Error::new(e.kind()))?;
        Length::try_from(bytes.len())?;
        Ok(IntegerRef { bytes })
    }

    /// The content octets.
    pub fn as_bytes(&self) -> &'a [u8] {
        self.bytes
    }

    /// Whether the value is negative.
    pub fn is_negative(&self) -> bool {
        self.bytes.first().is_some_and(|b| b & 0x80 != 0)
    }
}

impl<'a> DecodeValue<'a> for IntegerRef<'a> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        check_minimal(content, position)?;
        Ok(IntegerRef { bytes: content })
    }
}

impl EncodeValue for IntegerRef<'_> {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.bytes.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self.bytes)
    }
}

/// Numeric order.
impl crate::ValueOrd for IntegerRef<'_> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        let (a, b) = (self.bytes, other.bytes);
        Ok(match (self.is_negative(), other.is_negative()) {
            (true, false) => Ordering::Less,
            (false, true) => Ordering::Greater,
            // Same sign, minimal form: more octets means further from zero.
            (negative, _) => {
                let by_len = a.len().cmp(&b.len());
                let by_len = if negative { by_len.reverse() } else { by_len };
                by_len.then_with(|| a.cmp(b))
            }
        })
    }
}

impl_fixed_tag!(Tag::Integer => IntegerRef<'_>);
impl_inherent_decode!(IntegerRef<'a>);

/// The NULL value.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Null;

impl<'a> DecodeValue<'a> for Null {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        if content.is_empty() {
            Ok(Null)
        } else {
            Err(error_at(ErrorKind::Value { tag: Tag::Null }, position, 0))
        }
    }
}

impl EncodeValue for Null {
    fn value_len(&self) -> Result<Length> {
        Ok(Length::ZERO)
    }

    fn encode_value(&self, _writer: &mut impl Writer) -> Result<()> {
        Ok(())
    }
}

impl_fixed_tag!(Tag::Null => Null);
impl_value_ord!(Null);
impl_inherent_decode!(Null);

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode, ValueOrd};

    fn kind<T>(result: Result<T>) -> Option<ErrorKind> {
        result.err().map(|e| e.kind())
    }

    #[test]
    fn integers_round_trip_minimally() {
        // (value, DER) hand-checked against X.690 8.3.
        let signed: [(i64, &[u8]); 10] = [
            (0, &[0x02, 0x01, 0x00]),
            (1, &[0x02, 0x01, 0x01]),
            (127, &[0x02, 0x01, 0x7F]),
            (128, &[0x02, 0x02, 0x00, 0x80]),
            (256, &[0x02, 0x02, 0x01, 0x00]),
            (-1, &[0x02, 0x01, 0xFF]),
            (-128, &[0x02, 0x01, 0x80]),
            (-129, &[0x02, 0x02, 0xFF, 0x7F]),
            (i64::MIN, &[0x02, 0x08, 0x80, 0, 0, 0, 0, 0, 0, 0]),
            (i64::MAX, &[0x02, 0x08, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]),
        ];
        for (value, der) in signed {
            assert_eq!(value.to_der().unwrap(), der, "{value}");
            assert_eq!(i64::from_der(der).unwrap(), value);
        }
        let unsigned: [(u64, &[u8]); 4] = [
            (0, &[0x02, 0x01, 0x00]),
            (0x80, &[0x02, 0x02, 0x00, 0x80]),
            (0xFFFF, &[0x02, 0x03, 0x00, 0xFF, 0xFF]),
            (u64::MAX, &[0x02, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]),
        ];
        for (value, der) in unsigned {
            assert_eq!(value.to_der().unwrap(), der, "{value}");
            assert_eq!(u64::from_der(der).unwrap(), value);
        }
        assert_eq!(u8::from_der(&[0x02, 0x02, 0x00, 0xFF]).unwrap(), 255);
        assert_eq!(i8::from_der(&[0x02, 0x01, 0x80]).unwrap(), -128);
    }

    /// Around every power of two, each value encodes in the fewest octets
    /// (decoding rejects anything longer) and decodes back.
    #[test]
    fn integers_at_every_octet_boundary() {
        for shift in 0..128u32 {
            for delta in [-1i128, 0, 1] {
                let unsigned = (1u128 << shift).wrapping_add(delta as u128);
                let der = unsigned.to_der().unwrap();
                assert_eq!(u128::from_der(&der).unwrap(), unsigned);
                assert_eq!(unsigned.encoded_len().unwrap().as_usize(), der.len());
                if let Ok(narrow) = u32::try_from(unsigned) {
                    assert_eq!(narrow.to_der().unwrap(), der);
                }
                for signed in [unsigned as i128, (unsigned as i128).wrapping_neg()] {
                    let der = signed.to_der().unwrap();
                    assert_eq!(i128::from_der(&der).unwrap(), signed, "{signed}");
                    if let Ok(narrow) = i16::try_from(signed) {
                        assert_eq!(narrow.to_der().unwrap(), der);
                    }
                }
            }
        }
    }

    #[test]
    fn integer_rejections() {
        let cases: [(&[u8], ErrorKind); 7] = [
            (&[0x02, 0x00], ErrorKind::IntegerNonMinimal),
            (&[0x02, 0x02, 0x00, 0x7F], ErrorKind::IntegerNonMinimal),
            (&[0x02, 0x02, 0xFF, 0x80], ErrorKind::IntegerNonMinimal),
            (&[0x02, 0x01, 0xFF], ErrorKind::IntegerOverflow), // negative into unsigned
            (&[0x02, 0x02, 0x01, 0x00], ErrorKind::IntegerOverflow), // 256 into u8
            (&[0x02, 0x03, 0x00, 0xFF, 0xFF], ErrorKind::IntegerOverflow),
            (&[0x0A, 0x01, 0x01], ErrorKind::TagUnexpected { expected: Some(Tag::Integer), actual: Tag::Enumerated }),
        ];
        for (der, expected) in cases {
            assert_eq!(kind(u8::from_der(der)), Some(expected), "{der:02x?}");
        }
        assert_eq!(kind(i8::from_der(&[0x02, 0x02, 0x00, 0x80])), Some(ErrorKind::IntegerOverflow));
        let e = u8::from_der(&[0x02, 0x02, 0x00, 0x01]).unwrap_err();
        assert_eq!(e.position(), Some(Length::new(2)));
    }

    #[test]
    fn integer_ref_keeps_bytes_and_orders_numerically() {
        let der = [0x02, 0x03, 0x00, 0x80, 0x01];
        let int = IntegerRef::from_der(&der).unwrap();
        assert_eq!(int.as_bytes(), &[0x00, 0x80, 0x01]);
        assert_eq!(int.to_der().unwrap(), der);
        assert!(IntegerRef::new(&[0x00, 0x01]).is_err());
        let values: Vec<IntegerRef<'_>> = [&[0x80u8, 0x00][..], &[0xFF], &[0x00], &[0x7F], &[0x00, 0x80]]
            .iter()
            .map(|b| IntegerRef::new(b).unwrap())
            .collect();
        for pair in values.windows(2) {
            assert_eq!(pair[0].value_cmp(&pair[1]).unwrap(), Ordering::Less, "{pair:?}");
        }
    }

    #[test]
    fn boolean_and_null() {
        assert_eq!(true.to_der().unwrap(), [0x01, 0x01, 0xFF]);
        assert_eq!(false.to_der().unwrap(), [0x01, 0x01, 0x00]);
        assert!(bool::from_der(&[0x01, 0x01, 0xFF]).unwrap());
        for der in [&[0x01, 0x01, 0x01][..], &[0x01, 0x00], &[0x01, 0x02, 0xFF, 0xFF]] {
            assert_eq!(kind(bool::from_der(der)), Some(ErrorKind::BooleanInvalid), "{der:02x?}");
        }
        assert_eq!(Null.to_der().unwrap(), [0x05, 0x00]);
        assert_eq!(Null::from_der(&[0x05, 0x00]).unwrap(), Null);
        assert_eq!(kind(Null::from_der(&[0x05, 0x01, 0x00])), Some(ErrorKind::Value { tag: Tag::Null }));
    }
}
