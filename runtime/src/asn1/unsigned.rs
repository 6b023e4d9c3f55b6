//! Non-negative INTEGERs of any size, kept as their magnitude
//! ([`UnsignedRef`], [`Unsigned`]).

use core::cmp::Ordering;

use crate::traits::{impl_fixed_tag, impl_inherent_decode, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, ValueOrd, Writer};

use super::IntegerRef;

const ZERO: [u8; 1] = [0];

/// The magnitude in `bytes` without its leading zero octets (one zero octet
/// for zero), if its encoding (with a sign octet) has a length.
fn magnitude(bytes: &[u8]) -> Result<&[u8]> {
    let start = bytes.iter().position(|&b| b != 0).unwrap_or(bytes.len());
    let magnitude = bytes.get(start..).filter(|m| !m.is_empty()).unwrap_or(&ZERO);
    Length::try_from(magnitude.len() + 1)?;
    Ok(magnitude)
}

/// The magnitude of INTEGER content that is minimal and non-negative:
/// negative values fail with [`ErrorKind::IntegerOverflow`], as they do for
/// the unsigned Rust integers.
fn decode_magnitude(content: &[u8], position: Length) -> Result<&[u8]> {
    super::integer::check_minimal(content, position)?;
    match content {
        [first, ..] if first & 0x80 != 0 => Err(Error::at(ErrorKind::IntegerOverflow, position)),
        // The zero octet that keeps a set top bit from reading as a sign.
        [0x00, rest @ ..] if !rest.is_empty() => Ok(rest),
        _ => Ok(content),
    }
}

/// Content length of a magnitude: a zero sign octet before a set top bit.
fn content_len(magnitude: &[u8]) -> Result<Length> {
    let sign = magnitude.first().is_some_and(|b| b & 0x80 != 0);
    Length::try_from(magnitude.len() + usize::from(sign))
}

fn encode_magnitude(magnitude: &[u8], writer: &mut impl Writer) -> Result<()> {
    if magnitude.first().is_some_and(|b| b & 0x80 != 0) {
        writer.write_byte(0)?;
    }
    writer.write(magnitude)
}

/// Numeric order of minimal magnitudes: longer is larger.
fn compare(a: &[u8], b: &[u8]) -> Ordering {
    a.len().cmp(&b.len()).then_with(|| a.cmp(b))
}

/// A non-negative INTEGER of any size (an RSA modulus, a DSA or DH
/// parameter, a serial number), borrowed: its magnitude, big-endian,
/// without the zero octet that DER puts before a set top bit. Encoding adds
/// that octet; decoding rejects negative values.
///
/// ```
/// use tavrin::{asn1::UnsignedRef, Decode, Encode};
///
/// let der = [0x02, 0x03, 0x00, 0x80, 0x01];
/// let n = UnsignedRef::from_der(&der)?;
/// assert_eq!((n.as_bytes(), n.bit_len()), (&[0x80, 0x01][..], 16));
/// assert_eq!(UnsignedRef::new(&[0x00, 0x80, 0x01])?.to_der()?, der);
/// assert!(UnsignedRef::from_der(&[0x02, 0x01, 0xFF]).is_err()); // -1
/// # Ok::<(), tavrin::Error>(())
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct UnsignedRef<'a> {
    magnitude: &'a [u8],
}

impl<'a> UnsignedRef<'a> {
    /// The value of big-endian `bytes` (leading zero octets are dropped; no
    /// octets is zero). Fails only on a length the encoding cannot have.
    pub fn new(bytes: &'a [u8]) -> Result<Self> {
        Ok(UnsignedRef { magnitude: magnitude(bytes)? })
    }

    /// The magnitude: big-endian, no leading zero octets, one zero octet for
    /// zero.
    pub fn as_bytes(&self) -> &'a [u8] {
        self.magnitude
    }

    /// Number of significant bits (0 for zero): 2048 for an RSA-2048 modulus.
    pub fn bit_len(&self) -> usize {
        bit_len(self.magnitude)
    }

    /// Whether the value is zero.
    pub fn is_zero(&self) -> bool {
        self.magnitude == ZERO
    }
}

fn bit_len(magnitude: &[u8]) -> usize {
    match magnitude.first() {
        Some(&first) => (magnitude.len() - 1) * 8 + (8 - first.leading_zeros() as usize),
        None => 0,
    }
}

impl<'a> DecodeValue<'a> for UnsignedRef<'a> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        Ok(UnsignedRef { magnitude: decode_magnitude(content, position)? })
    }
}

impl EncodeValue for UnsignedRef<'_> {
    fn value_len(&self) -> Result<Length> {
        content_len(self.magnitude)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_magnitude(self.magnitude, writer)
    }
}

/// Numeric order.
impl ValueOrd for UnsignedRef<'_> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        Ok(compare(self.magnitude, other.magnitude))
    }
}

/// Numeric order.
impl Ord for UnsignedRef<'_> {
    fn cmp(&self, other: &Self) -> Ordering {
        compare(self.magnitude, other.magnitude)
    }
}

impl PartialOrd for UnsignedRef<'_> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

/// Fails with [`ErrorKind::IntegerOverflow`] on a negative value.
impl<'a> TryFrom<IntegerRef<'a>> for UnsignedRef<'a> {
    type Error = Error;

    fn try_from(integer: IntegerRef<'a>) -> Result<Self> {
        decode_magnitude(integer.as_bytes(), Length::ZERO)
            .map(|magnitude| UnsignedRef { magnitude })
            .map_err(|e| Error::new(e.kind()))
    }
}

impl_fixed_tag!(Tag::Integer => UnsignedRef<'_>);
impl_inherent_decode!(UnsignedRef<'a>);

/// A non-negative INTEGER of any size, owned (see [`UnsignedRef`]).
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct Unsigned {
    magnitude: Vec<u8>,
}

impl Unsigned {
    /// The value of big-endian `bytes` (leading zero octets are dropped; no
    /// octets is zero).
    pub fn new(bytes: &[u8]) -> Result<Self> {
        Ok(Unsigned { magnitude: magnitude(bytes)?.to_vec() })
    }

    /// The magnitude: big-endian, no leading zero octets, one zero octet for
    /// zero.
    pub fn as_bytes(&self) -> &[u8] {
        &self.magnitude
    }

    /// Number of significant bits (0 for zero).
    pub fn bit_len(&self) -> usize {
        bit_len(&self.magnitude)
    }

    /// A borrowed view.
    pub fn as_ref(&self) -> UnsignedRef<'_> {
        UnsignedRef { magnitude: &self.magnitude }
    }
}

impl Default for Unsigned {
    fn default() -> Self {
        Unsigned { magnitude: ZERO.to_vec() }
    }
}

impl From<UnsignedRef<'_>> for Unsigned {
    fn from(value: UnsignedRef<'_>) -> Self {
        Unsigned { magnitude: value.magnitude.to_vec() }
    }
}

impl<'a> DecodeValue<'a> for Unsigned {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        UnsignedRef::decode_value(reader, header).map(Unsigned::from)
    }
}

impl EncodeValue for Unsigned {
    fn value_len(&self) -> Result<Length> {
        content_len(&self.magnitude)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_magnitude(&self.magnitude, writer)
    }
}

/// Numeric order.
impl ValueOrd for Unsigned {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        Ok(compare(&self.magnitude, &other.magnitude))
    }
}

/// Numeric order.
impl Ord for Unsigned {
    fn cmp(&self, other: &Self) -> Ordering {
        compare(&self.magnitude, &other.magnitude)
    }
}

impl PartialOrd for Unsigned {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl_fixed_tag!(Tag::Integer => Unsigned);

// The Rust integers convert both ways (a value too large for the Rust type
// fails with `IntegerOverflow`).
macro_rules! impl_primitive {
    ($($ty:ty),+) => {
        $(
            impl From<$ty> for Unsigned {
                fn from(value: $ty) -> Self {
                    Unsigned { magnitude: magnitude(&value.to_be_bytes()).unwrap_or(&ZERO).to_vec() }
                }
            }

            impl TryFrom<UnsignedRef<'_>> for $ty {
                type Error = Error;

                fn try_from(value: UnsignedRef<'_>) -> Result<Self> {
                    let mut bytes = [0u8; core::mem::size_of::<$ty>()];
                    let at = bytes.len().checked_sub(value.magnitude.len()).ok_or(ErrorKind::IntegerOverflow)?;
                    bytes[at..].copy_from_slice(value.magnitude);
                    Ok(<$ty>::from_be_bytes(bytes))
                }
            }
        )+
    };
}

impl_primitive!(u8, u16, u32, u64, u128);

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode};

    #[test]
    fn hand_checked_der() {
        let two_64 = [0x02, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0];
        let cases: [(&[u8], &[u8]); 6] = [
            (&[0x00], &[0x02, 0x01, 0x00]),
            (&[0x7F], &[0x02, 0x01, 0x7F]),
            (&[0x80], &[0x02, 0x02, 0x00, 0x80]),
            (&[0xFF], &[0x02, 0x02, 0x00, 0xFF]),
            (&[0x01, 0, 0, 0, 0, 0, 0, 0, 0], &two_64), // 2^64
            (&[0x01, 0x00, 0x01], &[0x02, 0x03, 0x01, 0x00, 0x01]), // 65537
        ];
        for (magnitude, der) in cases {
            let value = UnsignedRef::from_der(der).unwrap();
            assert_eq!(value.as_bytes(), magnitude, "{der:02x?}");
            assert_eq!(value.to_der().unwrap(), der);
            assert_eq!(UnsignedRef::new(magnitude).unwrap(), value);
            let owned = Unsigned::from_der(der).unwrap();
            assert_eq!((owned.as_ref(), owned.to_der().unwrap()), (value, der.to_vec()));
            // The same value as a Rust integer, where it fits, both ways.
            if let Ok(small) = u64::try_from(value) {
                assert_eq!(small.to_der().unwrap(), der);
                assert_eq!(Unsigned::from(small), owned);
            }
        }
        assert_eq!(u64::try_from(UnsignedRef::from_der(&two_64).unwrap()).unwrap_err().kind(), ErrorKind::IntegerOverflow);
        assert_eq!(u128::try_from(UnsignedRef::from_der(&two_64).unwrap()).unwrap(), 1 << 64);
        // Leading zeros given to `new` are dropped; nothing at all is zero.
        assert_eq!(UnsignedRef::new(&[0, 0, 0x80]).unwrap().as_bytes(), [0x80]);
        assert!(UnsignedRef::new(&[]).unwrap().is_zero() && UnsignedRef::new(&[0, 0]).unwrap().is_zero());
        assert_eq!(Unsigned::default(), Unsigned::from(0u8));
    }

    #[test]
    fn a_4096_bit_modulus() {
        let mut modulus = vec![0xC3u8; 512];
        modulus[511] = 0x01;
        let value = UnsignedRef::new(&modulus).unwrap();
        assert_eq!(value.bit_len(), 4096);
        let der = value.to_der().unwrap();
        // 02, length 513 in two octets, the sign octet, the 512 octets.
        assert_eq!(der[..5], [0x02, 0x82, 0x02, 0x01, 0x00]);
        assert_eq!((der.len(), &der[5..]), (517, &modulus[..]));
        assert_eq!(UnsignedRef::from_der(&der).unwrap().as_bytes(), &modulus[..]);
        assert_eq!(Unsigned::new(&modulus).unwrap().bit_len(), 4096);
    }

    #[test]
    fn negative_and_non_minimal_rejected() {
        let cases: [(&[u8], ErrorKind); 6] = [
            (&[0x02, 0x01, 0xFF], ErrorKind::IntegerOverflow), // -1
            (&[0x02, 0x02, 0x80, 0x00], ErrorKind::IntegerOverflow), // -32768
            (&[0x02, 0x02, 0x00, 0x7F], ErrorKind::IntegerNonMinimal),
            (&[0x02, 0x03, 0x00, 0x00, 0x80], ErrorKind::IntegerNonMinimal),
            (&[0x02, 0x00], ErrorKind::IntegerNonMinimal),
            (&[0x04, 0x01, 0x01], ErrorKind::TagUnexpected { expected: Some(Tag::Integer), actual: Tag::OctetString }),
        ];
        for (der, kind) in cases {
            assert_eq!(UnsignedRef::from_der(der).unwrap_err().kind(), kind, "{der:02x?}");
            assert_eq!(Unsigned::from_der(der).unwrap_err().kind(), kind, "{der:02x?}");
        }
        let negative = IntegerRef::new(&[0xFF]).unwrap();
        assert_eq!(UnsignedRef::try_from(negative).unwrap_err().kind(), ErrorKind::IntegerOverflow);
        let positive = IntegerRef::new(&[0x00, 0x80]).unwrap();
        let value = UnsignedRef::try_from(positive).unwrap();
        assert_eq!(value.as_bytes(), [0x80]);
    }

    #[test]
    fn numeric_order() {
        let values: Vec<Unsigned> =
            [&[0x00][..], &[0x01], &[0x7F], &[0x80], &[0xFF], &[0x01, 0x00], &[0xFF, 0xFF]].iter().map(|m| Unsigned::new(m).unwrap()).collect();
        for pair in values.windows(2) {
            assert!(pair[0] < pair[1], "{pair:?}");
            assert_eq!(pair[0].value_cmp(&pair[1]).unwrap(), Ordering::Less);
            assert_eq!(pair[0].as_ref().value_cmp(&pair[1].as_ref()).unwrap(), Ordering::Less);
        }
    }
}
