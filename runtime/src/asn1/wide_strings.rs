//! BMPString (UCS-2) and UniversalString (UCS-4): text in fixed-width,
//! big-endian code units, one per character.
//!
//! The borrowed forms keep the content octets (text cannot be borrowed from
//! them, as it is not UTF-8) and give the text through [`core::fmt::Display`],
//! `chars()` and the conversions into `String`; the owned forms keep the text.

use core::fmt;

use crate::traits::{error_at, impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, Writer};

/// A UCS-2 code unit as a character; surrogates (0xD800 to 0xDFFF) are none,
/// as UCS-2 has no pairs.
fn bmp_char(unit: &[u8]) -> Option<char> {
    let &[high, low] = unit else { return None };
    char::from_u32(u32::from(u16::from_be_bytes([high, low])))
}

/// A UCS-4 code unit as a character: a Unicode scalar value (at most
/// 0x10FFFF, no surrogate).
fn universal_char(unit: &[u8]) -> Option<char> {
    let &[a, b, c, d] = unit else { return None };
    char::from_u32(u32::from_be_bytes([a, b, c, d]))
}

/// Index of the first octet of the first unit of `bytes` that is no
/// character: an invalid unit, or an incomplete one at the end.
fn first_invalid_unit(bytes: &[u8], width: usize, to_char: fn(&[u8]) -> Option<char>) -> Option<usize> {
    let units = bytes.chunks_exact(width);
    let complete = bytes.len() - units.remainder().len();
    match units.enumerate().find(|(_, unit)| to_char(unit).is_none()) {
        Some((index, _)) => Some(index * width),
        None => (complete < bytes.len()).then_some(complete),
    }
}

macro_rules! wide_string {
    (
        $(#[$ref_doc:meta])* $borrowed:ident,
        $(#[$owned_doc:meta])* $owned:ident,
        $tag:expr, $width:literal, $max:literal, $to_char:expr
    ) => {
        $(#[$ref_doc])*
        #[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $borrowed<'a> {
            inner: &'a [u8],
        }

        impl<'a> $borrowed<'a> {
            /// Checks the content octets `bytes` ([`ErrorKind::CharacterInvalid`],
            /// at the offending code unit, otherwise).
            pub fn from_bytes(bytes: &'a [u8]) -> Result<Self> {
                if let Some(index) = first_invalid_unit(bytes, $width, $to_char) {
                    return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, Length::ZERO, index));
                }
                Length::try_from(bytes.len())?;
                Ok($borrowed { inner: bytes })
            }

            /// The content octets.
            pub fn as_bytes(&self) -> &'a [u8] {
                self.inner
            }

            /// The characters.
            pub fn chars(&self) -> impl Iterator<Item = char> + 'a {
                // Every unit was checked on the way in.
                self.inner.chunks_exact($width).map(|unit| $to_char(unit).unwrap_or(char::REPLACEMENT_CHARACTER))
            }
        }

        impl<'a> DecodeValue<'a> for $borrowed<'a> {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                let (inner, position) = read_content(reader, header)?;
                if let Some(index) = first_invalid_unit(inner, $width, $to_char) {
                    return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, position, index));
                }
                Ok($borrowed { inner })
            }
        }

        impl EncodeValue for $borrowed<'_> {
            fn value_len(&self) -> Result<Length> {
                Length::try_from(self.inner.len())
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                writer.write(self.inner)
            }
        }

        impl_fixed_tag!($tag => $borrowed<'_>);
        impl_value_ord!($borrowed<'_>);
        impl_inherent_decode!($borrowed<'a>);

        impl fmt::Display for $borrowed<'_> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                self.chars().try_for_each(|c| fmt::Write::write_char(f, c))
            }
        }

        impl fmt::Debug for $borrowed<'_> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}({:?})", stringify!($borrowed), self.to_string())
            }
        }

        impl From<$borrowed<'_>> for String {
            fn from(value: $borrowed<'_>) -> String {
                value.chars().collect()
            }
        }

        impl<'a> TryFrom<&'a [u8]> for $borrowed<'a> {
            type Error = Error;

            fn try_from(bytes: &'a [u8]) -> Result<Self> {
                $borrowed::from_bytes(bytes)
            }
        }

        $(#[$owned_doc])*
        #[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $owned {
            inner: String,
        }

        impl $owned {
            /// Checks that every character of `value` has a code unit in this
            /// type ([`ErrorKind::CharacterInvalid`], at the character's byte
            /// index, otherwise). Takes `String`, `&str`, `&String` and
            /// whatever else converts into `String`.
            pub fn new(value: impl Into<String>) -> Result<Self> {
                let inner = value.into();
                let mut units: usize = 0;
                for (index, c) in inner.char_indices() {
                    if u32::from(c) > $max {
                        return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, Length::ZERO, index));
                    }
                    units += 1;
                }
                Length::try_from(units.checked_mul($width).ok_or(Error::new(ErrorKind::LengthOverflow))?)?;
                Ok($owned { inner })
            }

            /// The text.
            pub fn as_str(&self) -> &str {
                &self.inner
            }

            /// The text, given up.
            pub fn into_string(self) -> String {
                self.inner
            }
        }

        impl<'a> DecodeValue<'a> for $owned {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                $borrowed::decode_value(reader, header).map($owned::from)
            }
        }

        impl EncodeValue for $owned {
            fn value_len(&self) -> Result<Length> {
                let units = self.inner.chars().count();
                Length::try_from(units.checked_mul($width).ok_or(Error::new(ErrorKind::LengthOverflow))?)
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                let mut unit = [0u8; 4];
                for c in self.inner.chars() {
                    // `new` let in only characters whose value fits the width.
                    let value = u32::from(c).to_be_bytes();
                    unit[..$width].copy_from_slice(&value[4 - $width..]);
                    writer.write(&unit[..$width])?;
                }
                Ok(())
            }
        }

        impl_fixed_tag!($tag => $owned);
        impl_value_ord!($owned);
        impl_inherent_decode!($owned);

        impl AsRef<str> for $owned {
            fn as_ref(&self) -> &str {
                &self.inner
            }
        }

        impl fmt::Display for $owned {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(&self.inner)
            }
        }

        impl fmt::Debug for $owned {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}({:?})", stringify!($owned), self.inner)
            }
        }

        impl From<$borrowed<'_>> for $owned {
            fn from(value: $borrowed<'_>) -> Self {
                $owned { inner: value.into() }
            }
        }

        impl From<$owned> for String {
            fn from(value: $owned) -> String {
                value.inner
            }
        }

        impl TryFrom<String> for $owned {
            type Error = Error;

            fn try_from(value: String) -> Result<Self> {
                $owned::new(value)
            }
        }

        impl TryFrom<&str> for $owned {
            type Error = Error;

            fn try_from(value: &str) -> Result<Self> {
                $owned::new(value)
            }
        }

        impl TryFrom<&String> for $owned {
            type Error = Error;

            fn try_from(value: &String) -> Result<Self> {
                $owned::new(value)
            }
        }
    };
}

wide_string!(
    /// BMPString, borrowed: UCS-2, two octets per character, big-endian; the
    /// characters of the Basic Multilingual Plane (U+0000 to U+FFFF, no
    /// surrogates). Content of odd length, or with a surrogate, fails with
    /// [`ErrorKind::CharacterInvalid`].
    BmpStringRef,
    /// BMPString, owned: its text, every character of which is in the Basic
    /// Multilingual Plane.
    BmpString,
    Tag::BmpString, 2, 0xFFFF, bmp_char
);
wide_string!(
    /// UniversalString, borrowed: UCS-4, four octets per character,
    /// big-endian; any Unicode scalar value. Content whose length is not a
    /// multiple of four, or with a unit above U+10FFFF or a surrogate, fails
    /// with [`ErrorKind::CharacterInvalid`].
    UniversalStringRef,
    /// UniversalString, owned: its text.
    UniversalString,
    Tag::UniversalString, 4, 0x10FFFF, universal_char
);

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode};

    #[test]
    fn hand_checked_encodings() {
        // "Aé€" in UCS-2 and "a😀" in UCS-4.
        let bmp = [0x1E, 0x06, 0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC];
        let universal = [0x1C, 0x08, 0x00, 0x00, 0x00, 0x61, 0x00, 0x01, 0xF6, 0x00];
        let borrowed = BmpStringRef::from_der(&bmp).unwrap();
        assert_eq!((borrowed.to_string(), borrowed.to_der().unwrap()), ("Aé€".to_owned(), bmp.to_vec()));
        let owned = BmpString::from_der(&bmp).unwrap();
        assert_eq!((owned.as_str(), owned.to_der().unwrap()), ("Aé€", bmp.to_vec()));
        assert_eq!(BmpString::new("Aé€").unwrap(), owned);
        let borrowed = UniversalStringRef::from_der(&universal).unwrap();
        assert_eq!(String::from(borrowed), "a😀");
        assert_eq!(UniversalString::new("a😀").unwrap().to_der().unwrap(), universal);
        assert_eq!(UniversalString::from(borrowed).as_str(), "a😀");
        assert_eq!(BmpString::new("").unwrap().to_der().unwrap(), [0x1E, 0x00]);
    }

    #[test]
    fn malformed_content_is_rejected_at_the_unit() {
        let bad = |tag: Tag| ErrorKind::CharacterInvalid { tag };
        let cases: [(&[u8], u32); 6] = [
            (&[0x1E, 0x03, 0x00, 0x41, 0x00], 4),             // odd length: incomplete last unit
            (&[0x1E, 0x04, 0x00, 0x41, 0xD8, 0x3D], 4),       // high surrogate
            (&[0x1E, 0x02, 0xDF, 0xFF], 2),                   // low surrogate
            (&[0x1C, 0x06, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00], 6), // not a multiple of 4
            (&[0x1C, 0x04, 0x00, 0x11, 0x00, 0x00], 2),       // above U+10FFFF
            (&[0x1C, 0x08, 0, 0, 0, 0x61, 0x00, 0x00, 0xD8, 0x00], 6), // surrogate
        ];
        for (der, position) in cases {
            let (e, owned) = if der[0] == 0x1E {
                (BmpStringRef::from_der(der).unwrap_err(), BmpString::from_der(der).unwrap_err())
            } else {
                (UniversalStringRef::from_der(der).unwrap_err(), UniversalString::from_der(der).unwrap_err())
            };
            let tag = Tag::from_octet(der[0]).unwrap();
            assert_eq!((e.kind(), e.position()), (bad(tag), Some(Length::new(position))), "{der:02x?}");
            assert_eq!(owned, e);
        }
        // Text outside the BMP has no UCS-2 unit.
        let e = BmpString::new("ab😀").unwrap_err();
        assert_eq!((e.kind(), e.position()), (bad(Tag::BmpString), Some(Length::new(2))));
        assert!(BmpStringRef::from_bytes(&[0xD8, 0x00]).is_err());
    }
}
