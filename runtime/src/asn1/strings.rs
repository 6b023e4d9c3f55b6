//! Character strings and OCTET STRING: borrowed from the input (`…Ref`), and
//! owned forms for the types without a plain Rust equivalent.
//!
//! Besides these types, plain Rust types can be fields: `&'a str` and
//! `String` are UTF8String, `&'a [u8]` is OCTET STRING.

use core::fmt;

use crate::traits::{error_at, impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{Decode, DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, Writer};

/// PrintableString repertoire: letters, digits, space and `'()+,-./:=?`.
fn is_printable(byte: u8) -> bool {
    byte.is_ascii_alphanumeric() || b" '()+,-./:=?".contains(&byte)
}

/// IA5String repertoire: the 128 characters of ASCII.
fn is_ia5(byte: u8) -> bool {
    byte.is_ascii()
}

/// VisibleString (ISO 646) repertoire: the printing ASCII characters and
/// space, 0x20 to 0x7E.
fn is_visible(byte: u8) -> bool {
    (0x20..=0x7E).contains(&byte)
}

/// NumericString repertoire: digits and space.
fn is_numeric(byte: u8) -> bool {
    byte.is_ascii_digit() || byte == b' '
}

/// Index of the first byte outside the repertoire, if any.
fn first_invalid(bytes: &[u8], allowed: fn(u8) -> bool) -> Option<usize> {
    bytes.iter().position(|b| !allowed(*b))
}

macro_rules! text_string {
    ($(#[$doc:meta])* $name:ident, $tag:expr, $check:expr) => {
        $(#[$doc])*
        #[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $name<'a> {
            inner: &'a str,
        }

        impl<'a> $name<'a> {
            /// Checks `value` against the repertoire of this string type
            /// ([`ErrorKind::CharacterInvalid`] otherwise). Accepts `&str`,
            /// `&&str`, `&String` and other references to text.
            pub fn new<T: AsRef<str> + ?Sized>(value: &'a T) -> Result<Self> {
                let inner = value.as_ref();
                let check: Option<fn(u8) -> bool> = $check;
                if let Some(index) = check.and_then(|allowed| first_invalid(inner.as_bytes(), allowed)) {
                    return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, Length::ZERO, index));
                }
                Length::try_from(inner.len())?;
                Ok($name { inner })
            }

            /// The text.
            pub fn as_str(&self) -> &'a str {
                self.inner
            }

            /// The content octets.
            pub fn as_bytes(&self) -> &'a [u8] {
                self.inner.as_bytes()
            }
        }

        impl<'a> DecodeValue<'a> for $name<'a> {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                let (content, position) = read_content(reader, header)?;
                let check: Option<fn(u8) -> bool> = $check;
                if let Some(index) = check.and_then(|allowed| first_invalid(content, allowed)) {
                    return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, position, index));
                }
                let inner = core::str::from_utf8(content)
                    .map_err(|e| error_at(ErrorKind::Utf8Invalid, position, e.valid_up_to()))?;
                Ok($name { inner })
            }
        }

        impl EncodeValue for $name<'_> {
            fn value_len(&self) -> Result<Length> {
                Length::try_from(self.inner.len())
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                writer.write(self.inner.as_bytes())
            }
        }

        impl_fixed_tag!($tag => $name<'_>);
        impl_value_ord!($name<'_>);
        impl_inherent_decode!($name<'a>);

        impl AsRef<str> for $name<'_> {
            fn as_ref(&self) -> &str {
                self.inner
            }
        }

        impl fmt::Display for $name<'_> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(self.inner)
            }
        }

        impl fmt::Debug for $name<'_> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}({:?})", stringify!($name), self.inner)
            }
        }

        impl<'a> From<$name<'a>> for &'a str {
            fn from(value: $name<'a>) -> &'a str {
                value.inner
            }
        }

        impl From<$name<'_>> for String {
            fn from(value: $name<'_>) -> String {
                value.inner.to_owned()
            }
        }

        impl<'a> TryFrom<&'a str> for $name<'a> {
            type Error = Error;

            fn try_from(value: &'a str) -> Result<Self> {
                $name::new(value)
            }
        }

        impl<'a> TryFrom<&'a String> for $name<'a> {
            type Error = Error;

            fn try_from(value: &'a String) -> Result<Self> {
                $name::new(value)
            }
        }
    };
}

text_string!(
    /// UTF8String: any valid UTF-8.
    Utf8StringRef, Tag::Utf8String, None
);
text_string!(
    /// PrintableString: letters, digits, space and `'()+,-./:=?`.
    PrintableStringRef, Tag::PrintableString, Some(is_printable)
);
text_string!(
    /// IA5String: ASCII.
    Ia5StringRef, Tag::Ia5String, Some(is_ia5)
);
text_string!(
    /// VisibleString: the printing ASCII characters and space (0x20 to 0x7E).
    VisibleStringRef, Tag::VisibleString, Some(is_visible)
);
text_string!(
    /// NumericString: the digits 0 to 9 and space.
    NumericStringRef, Tag::NumericString, Some(is_numeric)
);

/// An owned string of a restricted repertoire, checked like its borrowed form.
macro_rules! owned_text_string {
    ($(#[$doc:meta])* $name:ident, $borrowed:ident, $tag:expr) => {
        $(#[$doc])*
        #[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $name {
            inner: String,
        }

        impl $name {
            /// Checks `value` against the repertoire of this string type
            /// ([`ErrorKind::CharacterInvalid`] otherwise). Takes `String`,
            /// `&str`, `&String` and whatever else converts into `String`.
            pub fn new(value: impl Into<String>) -> Result<Self> {
                let inner = value.into();
                $borrowed::new(&inner)?;
                Ok($name { inner })
            }

            /// The text.
            pub fn as_str(&self) -> &str {
                &self.inner
            }

            /// The content octets.
            pub fn as_bytes(&self) -> &[u8] {
                self.inner.as_bytes()
            }

            /// The text, given up.
            pub fn into_string(self) -> String {
                self.inner
            }

            /// The borrowed form.
            pub fn to_ref(&self) -> $borrowed<'_> {
                $borrowed { inner: &self.inner }
            }
        }

        impl<'a> DecodeValue<'a> for $name {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                $borrowed::decode_value(reader, header).map($name::from)
            }
        }

        impl EncodeValue for $name {
            fn value_len(&self) -> Result<Length> {
                Length::try_from(self.inner.len())
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                writer.write(self.inner.as_bytes())
            }
        }

        impl_fixed_tag!($tag => $name);
        impl_value_ord!($name);
        impl_inherent_decode!($name);

        impl AsRef<str> for $name {
            fn as_ref(&self) -> &str {
                &self.inner
            }
        }

        impl fmt::Display for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str(&self.inner)
            }
        }

        impl fmt::Debug for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}({:?})", stringify!($name), self.inner)
            }
        }

        impl From<$borrowed<'_>> for $name {
            fn from(value: $borrowed<'_>) -> Self {
                $name { inner: value.inner.to_owned() }
            }
        }

        impl<'a> From<&'a $name> for $borrowed<'a> {
            fn from(value: &'a $name) -> Self {
                value.to_ref()
            }
        }

        impl From<$name> for String {
            fn from(value: $name) -> String {
                value.inner
            }
        }

        impl TryFrom<String> for $name {
            type Error = Error;

            fn try_from(value: String) -> Result<Self> {
                $name::new(value)
            }
        }

        impl TryFrom<&str> for $name {
            type Error = Error;

            fn try_from(value: &str) -> Result<Self> {
                $name::new(value)
            }
        }

        impl TryFrom<&String> for $name {
            type Error = Error;

            fn try_from(value: &String) -> Result<Self> {
                $name::new(value)
            }
        }
    };
}

owned_text_string!(
    /// VisibleString, owned: the printing ASCII characters and space.
    VisibleString, VisibleStringRef, Tag::VisibleString
);
owned_text_string!(
    /// NumericString, owned: the digits 0 to 9 and space.
    NumericString, NumericStringRef, Tag::NumericString
);

/// What a TeletexString or VideotexString is built from: bytes, kept as they
/// are, or text, which must be ASCII because these repertoires have no single
/// mapping from Unicode.
pub trait ByteStringContent {
    /// The content octets, or the index of the first character that cannot
    /// be carried.
    fn content(&self) -> core::result::Result<&[u8], usize>;
}

impl ByteStringContent for [u8] {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        Ok(self)
    }
}

impl ByteStringContent for str {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        match first_invalid(self.as_bytes(), is_ia5) {
            Some(index) => Err(index),
            None => Ok(self.as_bytes()),
        }
    }
}

impl ByteStringContent for Vec<u8> {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        self.as_slice().content()
    }
}

impl ByteStringContent for String {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        self.as_str().content()
    }
}

impl<const N: usize> ByteStringContent for [u8; N] {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        Ok(self)
    }
}

impl<T: ByteStringContent + ?Sized> ByteStringContent for &T {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        (**self).content()
    }
}

macro_rules! byte_string {
    ($(#[$doc:meta])* $name:ident, $tag:expr) => {
        $(#[$doc])*
        ///
        /// Decoding accepts any octets: this repertoire has no single mapping to
        /// Unicode, so the content is kept as bytes. Text goes in and out as
        /// ASCII only: [`Self::new`] with text and the `&str` conversions
        /// refuse other characters ([`ErrorKind::CharacterInvalid`]); bytes
        /// ([`Self::new`] with `&[u8]`, [`Self::from_bytes`],
        /// [`Self::as_bytes`]) carry any octets, so what decodes re-encodes.
        #[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $name<'a> {
            inner: &'a [u8],
        }

        impl<'a> $name<'a> {
            /// A string of bytes (`&[u8]`, `&&[u8]`, `&Vec<u8>`: any octets)
            /// or of text (`&str`, `&&str`, `&String`: ASCII only).
            pub fn new<T: ByteStringContent + ?Sized>(value: &'a T) -> Result<Self> {
                match value.content() {
                    Ok(inner) => $name::from_bytes(inner),
                    Err(index) => Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, Length::ZERO, index)),
                }
            }

            /// A string of any content octets.
            pub fn from_bytes(bytes: &'a [u8]) -> Result<Self> {
                Length::try_from(bytes.len())?;
                Ok($name { inner: bytes })
            }

            /// The content octets.
            pub fn as_bytes(&self) -> &'a [u8] {
                self.inner
            }

            /// The content as text, if it is ASCII.
            pub fn to_str(&self) -> Result<&'a str> {
                if let Some(index) = first_invalid(self.inner, is_ia5) {
                    return Err(error_at(ErrorKind::CharacterInvalid { tag: $tag }, Length::ZERO, index));
                }
                core::str::from_utf8(self.inner).map_err(|_| Error::new(ErrorKind::Utf8Invalid))
            }
        }

        impl<'a> DecodeValue<'a> for $name<'a> {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                let (inner, _) = read_content(reader, header)?;
                Ok($name { inner })
            }
        }

        impl EncodeValue for $name<'_> {
            fn value_len(&self) -> Result<Length> {
                Length::try_from(self.inner.len())
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                writer.write(self.inner)
            }
        }

        impl_fixed_tag!($tag => $name<'_>);
        impl_value_ord!($name<'_>);
        impl_inherent_decode!($name<'a>);

        impl AsRef<[u8]> for $name<'_> {
            fn as_ref(&self) -> &[u8] {
                self.inner
            }
        }

        impl fmt::Debug for $name<'_> {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                write!(f, "{}({:02x?})", stringify!($name), self.inner)
            }
        }

        impl<'a> From<$name<'a>> for &'a [u8] {
            fn from(value: $name<'a>) -> &'a [u8] {
                value.inner
            }
        }

        impl<'a> TryFrom<$name<'a>> for &'a str {
            type Error = Error;

            fn try_from(value: $name<'a>) -> Result<&'a str> {
                value.to_str()
            }
        }

        impl TryFrom<$name<'_>> for String {
            type Error = Error;

            fn try_from(value: $name<'_>) -> Result<String> {
                value.to_str().map(str::to_owned)
            }
        }

        impl<'a> TryFrom<&'a str> for $name<'a> {
            type Error = Error;

            fn try_from(value: &'a str) -> Result<Self> {
                $name::new(value)
            }
        }
    };
}

byte_string!(
    /// TeletexString (T61String).
    TeletexStringRef, Tag::TeletexString
);
byte_string!(
    /// VideotexString.
    VideotexStringRef, Tag::VideotexString
);

// A string of these types converts into one of any of them as its octets, so
// that a field or variant of the runtime type can name its own type keyword.
impl ByteStringContent for TeletexStringRef<'_> {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        Ok(self.inner)
    }
}

impl ByteStringContent for VideotexStringRef<'_> {
    fn content(&self) -> core::result::Result<&[u8], usize> {
        Ok(self.inner)
    }
}

/// OCTET STRING: any octets.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct OctetStringRef<'a> {
    inner: &'a [u8],
}

impl<'a> OctetStringRef<'a> {
    /// An OCTET STRING of `value`'s bytes (`&[u8]`, `&&[u8]`, `&Vec<u8>`,
    /// `&str`, ...).
    pub fn new<T: AsRef<[u8]> + ?Sized>(value: &'a T) -> Result<Self> {
        let inner = value.as_ref();
        Length::try_from(inner.len())?;
        Ok(OctetStringRef { inner })
    }

    /// The content octets.
    pub fn as_bytes(&self) -> &'a [u8] {
        self.inner
    }

    /// Decodes the content as one DER value of type `T` (as X.509 extension
    /// values are nested); positions in errors are relative to the content.
    pub fn decode_into<T: Decode<'a>>(&self) -> Result<T> {
        T::from_der(self.inner)
    }
}

impl<'a> DecodeValue<'a> for OctetStringRef<'a> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (inner, _) = read_content(reader, header)?;
        Ok(OctetStringRef { inner })
    }
}

impl EncodeValue for OctetStringRef<'_> {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.inner.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self.inner)
    }
}

impl_fixed_tag!(Tag::OctetString => OctetStringRef<'_>);
impl_value_ord!(OctetStringRef<'_>);
impl_inherent_decode!(OctetStringRef<'a>);

impl AsRef<[u8]> for OctetStringRef<'_> {
    fn as_ref(&self) -> &[u8] {
        self.inner
    }
}

impl fmt::Debug for OctetStringRef<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "OctetStringRef({:02x?})", self.inner)
    }
}

impl<'a> From<OctetStringRef<'a>> for &'a [u8] {
    fn from(value: OctetStringRef<'a>) -> &'a [u8] {
        value.inner
    }
}

impl From<OctetStringRef<'_>> for Vec<u8> {
    fn from(value: OctetStringRef<'_>) -> Vec<u8> {
        value.inner.to_vec()
    }
}

impl<'a> TryFrom<&'a [u8]> for OctetStringRef<'a> {
    type Error = Error;

    fn try_from(value: &'a [u8]) -> Result<Self> {
        OctetStringRef::new(value)
    }
}

/// OCTET STRING, owned: any octets.
///
/// This, not `Vec<u8>`, is the owned OCTET STRING: `Vec<T>` is SEQUENCE OF, so
/// a `Vec<u8>` field is a SEQUENCE OF INTEGER.
#[derive(Clone, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct OctetString {
    inner: Vec<u8>,
}

impl OctetString {
    /// An OCTET STRING of `value`'s bytes (`Vec<u8>`, `&[u8]`, `&str`, ...);
    /// fails only beyond 2^32 - 1 bytes.
    pub fn new(value: impl Into<Vec<u8>>) -> Result<Self> {
        let inner = value.into();
        Length::try_from(inner.len())?;
        Ok(OctetString { inner })
    }

    /// The content octets.
    pub fn as_bytes(&self) -> &[u8] {
        &self.inner
    }

    /// The content octets, given up.
    pub fn into_bytes(self) -> Vec<u8> {
        self.inner
    }

    /// The borrowed form.
    pub fn to_ref(&self) -> OctetStringRef<'_> {
        OctetStringRef { inner: &self.inner }
    }

    /// Decodes the content as one DER value of type `T`, borrowing from this
    /// string; positions in errors are relative to the content.
    pub fn decode_into<'a, T: Decode<'a>>(&'a self) -> Result<T> {
        T::from_der(&self.inner)
    }
}

impl<'a> DecodeValue<'a> for OctetString {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        OctetStringRef::decode_value(reader, header).map(OctetString::from)
    }
}

impl EncodeValue for OctetString {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.inner.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(&self.inner)
    }
}

impl_fixed_tag!(Tag::OctetString => OctetString);
impl_value_ord!(OctetString);
impl_inherent_decode!(OctetString);

impl AsRef<[u8]> for OctetString {
    fn as_ref(&self) -> &[u8] {
        &self.inner
    }
}

impl fmt::Debug for OctetString {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "OctetString({:02x?})", self.inner)
    }
}

impl From<OctetStringRef<'_>> for OctetString {
    fn from(value: OctetStringRef<'_>) -> Self {
        OctetString { inner: value.inner.to_vec() }
    }
}

impl<'a> From<&'a OctetString> for OctetStringRef<'a> {
    fn from(value: &'a OctetString) -> Self {
        value.to_ref()
    }
}

impl From<OctetString> for Vec<u8> {
    fn from(value: OctetString) -> Vec<u8> {
        value.inner
    }
}

impl TryFrom<Vec<u8>> for OctetString {
    type Error = Error;

    fn try_from(value: Vec<u8>) -> Result<Self> {
        OctetString::new(value)
    }
}

impl TryFrom<&[u8]> for OctetString {
    type Error = Error;

    fn try_from(value: &[u8]) -> Result<Self> {
        OctetString::new(value)
    }
}

// `&'a str` and `String` are UTF8String; `&'a [u8]` is OCTET STRING.

impl<'a> DecodeValue<'a> for &'a str {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        Utf8StringRef::decode_value(reader, header).map(|s| s.as_str())
    }
}

impl<'a> DecodeValue<'a> for String {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        <&str>::decode_value(reader, header).map(str::to_owned)
    }
}

impl EncodeValue for str {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self.as_bytes())
    }
}

impl EncodeValue for String {
    fn value_len(&self) -> Result<Length> {
        self.as_str().value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.as_str().encode_value(writer)
    }
}

impl<'a> DecodeValue<'a> for &'a [u8] {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        read_content(reader, header).map(|(content, _)| content)
    }
}

impl EncodeValue for [u8] {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(self.len())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self)
    }
}

impl_fixed_tag!(Tag::Utf8String => str, String);
impl_fixed_tag!(Tag::OctetString => [u8]);
impl_value_ord!(str, String, [u8]);

#[cfg(test)]
mod tests {
    use super::*;
    use crate::Encode;

    #[test]
    fn strings_encode_as_tag_length_content() {
        let hi = "Hi";
        let cases: [(Vec<u8>, &[u8]); 8] = [
            (Utf8StringRef::new("é").unwrap().to_der().unwrap(), &[0x0C, 0x02, 0xC3, 0xA9]),
            (PrintableStringRef::new("A1 ?").unwrap().to_der().unwrap(), &[0x13, 0x04, b'A', b'1', b' ', b'?']),
            (Ia5StringRef::new("a@b").unwrap().to_der().unwrap(), &[0x16, 0x03, b'a', b'@', b'b']),
            (TeletexStringRef::new(hi).unwrap().to_der().unwrap(), &[0x14, 0x02, b'H', b'i']),
            (VideotexStringRef::new(hi).unwrap().to_der().unwrap(), &[0x15, 0x02, b'H', b'i']),
            (OctetStringRef::new(&[1u8, 2]).unwrap().to_der().unwrap(), &[0x04, 0x02, 0x01, 0x02]),
            ("Hi".to_der().unwrap(), &[0x0C, 0x02, b'H', b'i']),
            ([0xABu8][..].to_der().unwrap(), &[0x04, 0x01, 0xAB]),
        ];
        for (der, expected) in cases {
            assert_eq!(der, expected);
        }
        assert_eq!(<&str>::from_der(&[0x0C, 0x02, b'H', b'i']).unwrap(), "Hi");
        assert_eq!(String::from_der(&[0x0C, 0x00]).unwrap(), "");
        assert_eq!(<&[u8]>::from_der(&[0x04, 0x01, 0xAB]).unwrap(), &[0xAB]);
        let teletex = TeletexStringRef::from_der(&[0x14, 0x01, 0xE9]).unwrap();
        assert_eq!(teletex.as_bytes(), &[0xE9]);
        assert!(<&str>::try_from(teletex).is_err());
    }

    #[test]
    fn character_rejections() {
        let cases: [(&[u8], ErrorKind, u32); 5] = [
            (&[0x0C, 0x02, 0xC3, 0x28], ErrorKind::Utf8Invalid, 2),
            (&[0x0C, 0x03, b'a', 0xFF, b'b'], ErrorKind::Utf8Invalid, 3),
            (&[0x13, 0x02, b'a', b'@'], ErrorKind::CharacterInvalid { tag: Tag::PrintableString }, 3),
            (&[0x13, 0x01, b'*'], ErrorKind::CharacterInvalid { tag: Tag::PrintableString }, 2),
            (&[0x16, 0x02, b'a', 0x80], ErrorKind::CharacterInvalid { tag: Tag::Ia5String }, 3),
        ];
        for (der, kind, position) in cases {
            let e = match der.first() {
                Some(0x0C) => Utf8StringRef::from_der(der).map(|_| ()),
                Some(0x13) => PrintableStringRef::from_der(der).map(|_| ()),
                _ => Ia5StringRef::from_der(der).map(|_| ()),
            }
            .unwrap_err();
            assert_eq!((e.kind(), e.position()), (kind, Some(Length::new(position))), "{der:02x?}");
        }
        assert!(PrintableStringRef::new("a_b").is_err());
        assert!(Ia5StringRef::new("é").is_err());
        assert!(TeletexStringRef::new("é").is_err());
    }

    #[test]
    fn owned_octet_string_is_not_sequence_of_integer() {
        let bytes = vec![0x01u8, 0xFF];
        let owned = OctetString::new(bytes.clone()).unwrap();
        assert_eq!(owned.to_der().unwrap(), [0x04, 0x02, 0x01, 0xFF]);
        // The same bytes in a Vec<u8> are a SEQUENCE OF INTEGER.
        assert_eq!(bytes.to_der().unwrap(), [0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0xFF]);
        let decoded = OctetString::from_der(&[0x04, 0x02, 0x01, 0xFF]).unwrap();
        assert_eq!((decoded.as_bytes(), decoded.to_ref()), (&bytes[..], OctetStringRef::new(&bytes).unwrap()));
        assert_eq!(OctetString::from_der(&[0x04, 0x00]).unwrap(), OctetString::default());
        assert!(OctetString::from_der(&[0x24, 0x00]).is_err()); // constructed: BER only
        // Content that is itself DER, as an extension's value.
        let nested = OctetString::new([0x02, 0x01, 0x05]).unwrap();
        assert_eq!(nested.decode_into::<u8>().unwrap(), 5);
        assert_eq!(Vec::from(nested), [0x02, 0x01, 0x05]);
    }

    #[test]
    fn visible_and_numeric_strings() {
        // Hand-checked: each repertoire's edges, borrowed and owned.
        let visible = [0x1A, 0x03, b' ', b'a', b'~'];
        let numeric = [0x12, 0x04, b'0', b' ', b'9', b'1'];
        assert_eq!(VisibleStringRef::from_der(&visible).unwrap().as_str(), " a~");
        assert_eq!(VisibleString::from_der(&visible).unwrap().to_der().unwrap(), visible);
        assert_eq!(VisibleString::new(" a~").unwrap().to_der().unwrap(), visible);
        assert_eq!(NumericStringRef::from_der(&numeric).unwrap().as_str(), "0 91");
        assert_eq!(NumericString::try_from("0 91").unwrap().to_der().unwrap(), numeric);
        let owned = NumericString::from(NumericStringRef::new("42").unwrap());
        assert_eq!(owned.to_ref().as_str(), "42");
        assert_eq!(String::from(owned), "42");
        let cases: [(&[u8], Tag, u32); 5] = [
            (&[0x1A, 0x02, b'a', 0x7F], Tag::VisibleString, 3), // DEL
            (&[0x1A, 0x01, b'\n'], Tag::VisibleString, 2),
            (&[0x1A, 0x02, 0xC3, 0xA9], Tag::VisibleString, 2), // é
            (&[0x12, 0x02, b'1', b'a'], Tag::NumericString, 3),
            (&[0x12, 0x01, b'-'], Tag::NumericString, 2),
        ];
        for (der, tag, position) in cases {
            let e = match tag {
                Tag::VisibleString => VisibleString::from_der(der).unwrap_err(),
                _ => NumericString::from_der(der).unwrap_err(),
            };
            assert_eq!((e.kind(), e.position()), (ErrorKind::CharacterInvalid { tag }, Some(Length::new(position))));
        }
        assert!(VisibleString::new("tab\t").is_err());
        assert!(NumericString::new("1.5").is_err());
    }

    #[test]
    fn constructors_take_references_at_any_depth() {
        let text: &str = "abc";
        let bytes: &[u8] = b"abc";
        let owned = String::from("abc");
        assert_eq!(Utf8StringRef::new(text).unwrap(), Utf8StringRef::new(&text).unwrap());
        assert_eq!(Utf8StringRef::new(&owned).unwrap().as_str(), "abc");
        assert_eq!(OctetStringRef::new(bytes).unwrap(), OctetStringRef::new(&bytes).unwrap());
        assert_eq!(Ia5StringRef::new(&Utf8StringRef::new(text).unwrap()).unwrap().as_str(), "abc");
        let back: &str = Utf8StringRef::new(text).unwrap().into();
        assert_eq!(back, "abc");
        let back: &[u8] = OctetStringRef::new(bytes).unwrap().into();
        assert_eq!(back, b"abc");
    }
}
