//! The traits that tie types to their DER form, and the blanket
//! implementations that let derived types compose.

use core::cmp::Ordering;

use crate::writer::LengthCounter;
use crate::{Error, ErrorKind, Header, Length, Reader, Result, SliceReader, Tag, Writer};

/// Decodes the content octets of a value whose header has been read.
/// Implementations consume exactly `header.length` bytes.
pub trait DecodeValue<'a>: Sized {
    /// Decodes the content described by `header` from `reader`.
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self>;
}

/// Decodes a whole element: tag, length and content.
pub trait Decode<'a>: Sized {
    /// Decodes the next element of `reader`.
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self>;

    /// Decodes `bytes`, which must hold exactly one value: bytes left after it
    /// fail with [`ErrorKind::TrailingData`].
    fn from_der(bytes: &'a [u8]) -> Result<Self> {
        let mut reader = SliceReader::new(bytes)?;
        let value = reader.decode()?;
        reader.finish(value)
    }
}

/// Encodes the content octets of a value (without tag and length).
pub trait EncodeValue {
    /// Number of content bytes. By default the bytes that `encode_value`
    /// writes, counted without being kept: a derived type's encoder is then
    /// its only description (the compiler checks it once), and its nested
    /// elements are asked only for their lengths, so that counting stays
    /// linear in the size of the value. Types that know their length at no
    /// cost say so instead.
    fn value_len(&self) -> Result<Length> {
        let mut counter = LengthCounter::default();
        self.encode_value(&mut counter)?;
        Ok(counter.len())
    }

    /// Writes the content bytes.
    fn encode_value(&self, writer: &mut impl Writer) -> Result<()>;
}

/// Encodes a whole element: tag, length and content.
pub trait Encode {
    /// Number of bytes of the whole encoding.
    fn encoded_len(&self) -> Result<Length>;

    /// Writes the whole encoding.
    fn encode(&self, writer: &mut impl Writer) -> Result<()>;

    /// The DER encoding as a new vector.
    fn to_der(&self) -> Result<Vec<u8>> {
        let mut bytes = Vec::new();
        self.encode_to_vec(&mut bytes)?;
        Ok(bytes)
    }

    /// Appends the DER encoding to `bytes` and returns its length. Fails with
    /// [`ErrorKind::EncodedLengthMismatch`] (leaving `bytes` as it was) if the
    /// encoder wrote a different number of bytes than `encoded_len` announced.
    fn encode_to_vec(&self, bytes: &mut Vec<u8>) -> Result<Length> {
        let len = self.encoded_len()?;
        let start = bytes.len();
        bytes.reserve(len.as_usize());
        let result = self.encode(bytes);
        if result.is_err() || bytes.len().checked_sub(start) != Some(len.as_usize()) {
            bytes.truncate(start);
            result?;
            return Err(ErrorKind::EncodedLengthMismatch.into());
        }
        Ok(len)
    }
}

/// A value that knows its own tag.
pub trait Tagged {
    /// The tag of this value's encoding.
    fn tag(&self) -> Tag;
}

/// A type whose values all have the same tag.
pub trait FixedTag {
    /// The tag.
    const TAG: Tag;
}

/// Marks a SEQUENCE type (implemented by the `Sequence` derive, together with
/// [`DecodeValue`] and [`EncodeValue`]); gives it the SEQUENCE tag.
pub trait Sequence<'a> {}

/// A type that can decode elements of more than one tag (an ASN.1 CHOICE, or
/// any fixed-tag type, which accepts exactly its own tag).
pub trait Choice<'a>: Decode<'a> + Tagged {
    /// Whether an element with `tag` is a value of this type.
    fn can_decode(tag: Tag) -> bool;
}

/// Compares two values of one type by the DER order of their content octets
/// (lexicographically as octet strings), which is what orders the elements of
/// a SET OF among values of one type. The `ValueOrd` derive implements it
/// field by field.
pub trait ValueOrd {
    /// The order of `self` and `other`.
    fn value_cmp(&self, other: &Self) -> Result<Ordering>;
}

/// Compares two values by their complete DER encodings (X.690 11.6), the
/// order of SET OF elements.
pub trait DerOrd {
    /// The order of the encodings of `self` and `other`.
    fn der_cmp(&self, other: &Self) -> Result<Ordering>;
}

impl<'a, T: DecodeValue<'a> + FixedTag> Decode<'a> for T {
    #[inline(always)]
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        let position = reader.position();
        // The common header on a path of its own, so that it stays in registers.
        let header = match reader.read_short_header() {
            Some(header) => header,
            None => Header::decode(reader)?,
        };
        if header.tag != T::TAG {
            return Err(T::TAG.unexpected_error(header.tag).or_position(position));
        }
        Error::position_result(T::decode_value(reader, header), position)
    }
}

impl<T: EncodeValue + Tagged + ?Sized> Encode for T {
    fn encoded_len(&self) -> Result<Length> {
        let value_len = self.value_len()?;
        Header::new(self.tag(), value_len).encoded_len() + value_len
    }

    #[inline]
    fn encode(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write_element(self.tag(), self)
    }
}

impl<T: FixedTag + ?Sized> Tagged for T {
    fn tag(&self) -> Tag {
        T::TAG
    }
}

impl<'a, S: Sequence<'a>> FixedTag for S {
    const TAG: Tag = Tag::Sequence;
}

impl<'a, T: Decode<'a> + FixedTag> Choice<'a> for T {
    fn can_decode(tag: Tag) -> bool {
        tag == T::TAG
    }
}

impl<T: Encode + ?Sized> DerOrd for T {
    fn der_cmp(&self, other: &Self) -> Result<Ordering> {
        Ok(self.to_der()?.cmp(&other.to_der()?))
    }
}

// References encode like what they point to, so that `Some(&value)` is an
// encodable `Option`. (A blanket `Encode for &T` would overlap the blanket
// above; instead `&T` gets `EncodeValue` here, and a tag from `FixedTag` or
// `Tagged` implementations for references to each concrete type and to
// SEQUENCE types.)
impl<T: EncodeValue + ?Sized> EncodeValue for &T {
    fn value_len(&self) -> Result<Length> {
        (**self).value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        (**self).encode_value(writer)
    }
}

impl<'a, T: Sequence<'a> + ?Sized> Sequence<'a> for &T {}

/// Encodes the value it borrows, as the value itself would encode.
///
/// Generated code wraps a DEFAULT field in it (`Some(EncodeRef(&self.field))`)
/// so that the field is encoded in place, whatever its type: a blanket
/// `Encode for &T` cannot exist beside the blanket implementation for
/// [`EncodeValue`] + [`Tagged`] types, and moving the field out of `&self`
/// would only compile for `Copy` types.
#[derive(Clone, Copy, Debug)]
pub struct EncodeRef<'r, T: ?Sized>(pub &'r T);

impl<T: Encode + ?Sized> Encode for EncodeRef<'_, T> {
    fn encoded_len(&self) -> Result<Length> {
        self.0.encoded_len()
    }

    fn encode(&self, writer: &mut impl Writer) -> Result<()> {
        self.0.encode(writer)
    }
}

/// An absent OPTIONAL or DEFAULT value decodes as `None`: at the end of the
/// current container, or when the next element's tag is not one that `T`
/// can decode. Nothing is consumed then.
impl<'a, T: Choice<'a>> Decode<'a> for Option<T> {
    #[inline]
    fn decode<R: Reader<'a>>(reader: &mut R) -> Result<Self> {
        if reader.is_finished() {
            return Ok(None);
        }
        let tag = match reader.peek_short_tag() {
            Some(tag) => tag,
            None => reader.peek_tag()?,
        };
        if !T::can_decode(tag) {
            return Ok(None);
        }
        reader.decode().map(Some)
    }
}

/// `None` encodes as nothing at all.
impl<T: Encode> Encode for Option<T> {
    fn encoded_len(&self) -> Result<Length> {
        match self {
            Some(value) => value.encoded_len(),
            None => Ok(Length::ZERO),
        }
    }

    fn encode(&self, writer: &mut impl Writer) -> Result<()> {
        match self {
            Some(value) => value.encode(writer),
            None => Ok(()),
        }
    }
}

impl<T: ValueOrd + ?Sized> ValueOrd for &T {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        (**self).value_cmp(*other)
    }
}

/// Absent sorts before present, as the empty encoding sorts before any other.
impl<T: Encode> ValueOrd for Option<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        self.der_cmp(other)
    }
}

/// Compares the content octets of two values.
pub(crate) fn value_cmp_by_encoding<T: EncodeValue + ?Sized>(a: &T, b: &T) -> Result<Ordering> {
    let content = |value: &T| -> Result<Vec<u8>> {
        let mut bytes = Vec::with_capacity(value.value_len()?.as_usize());
        value.encode_value(&mut bytes)?;
        Ok(bytes)
    };
    Ok(content(a)?.cmp(&content(b)?))
}

/// Implements `FixedTag` for a type, for one and two levels of reference to
/// it (so that `Some(&field)` encodes, also for fields that are references),
/// and for its box.
macro_rules! impl_fixed_tag {
    ($tag:expr => $($ty:ty),+ $(,)?) => {
        $(
            impl $crate::FixedTag for $ty {
                const TAG: $crate::Tag = $tag;
            }
            impl $crate::FixedTag for &$ty {
                const TAG: $crate::Tag = $tag;
            }
            impl $crate::FixedTag for &&$ty {
                const TAG: $crate::Tag = $tag;
            }
            impl $crate::FixedTag for Box<$ty> {
                const TAG: $crate::Tag = $tag;
            }
        )+
    };
}
pub(crate) use impl_fixed_tag;

/// Implements `ValueOrd` by comparing content octets.
macro_rules! impl_value_ord {
    ($($ty:ty),+ $(,)?) => {
        $(
            impl $crate::ValueOrd for $ty {
                fn value_cmp(&self, other: &Self) -> $crate::Result<core::cmp::Ordering> {
                    $crate::traits::value_cmp_by_encoding(self, other)
                }
            }
        )+
    };
}
pub(crate) use impl_value_ord;

/// Adds inherent `decode` to runtime types, so that generated code can write
/// `Type::decode(reader)` where the `Decode` trait is not imported.
macro_rules! impl_inherent_decode {
    ($($ty:ident $(<$lt:lifetime>)?),+ $(,)?) => {
        $(
            impl<'a> $ty $(<$lt>)? {
                /// Decodes one element of this type from `reader` (same as [`crate::Decode::decode`]).
                pub fn decode<R: $crate::Reader<'a>>(reader: &mut R) -> $crate::Result<Self> {
                    <Self as $crate::Decode<'a>>::decode(reader)
                }
            }
        )+
    };
}
pub(crate) use impl_inherent_decode;

/// Shared by primitive types: the content as a slice.
#[inline(always)]
pub(crate) fn read_content<'a, R: Reader<'a>>(reader: &mut R, header: Header) -> Result<(&'a [u8], Length)> {
    let position = reader.position();
    match reader.take(header.length) {
        Some(content) => Ok((content, position)),
        None => Err(reader.error(ErrorKind::LengthOverrun)),
    }
}

/// An error at `position + index`.
pub(crate) fn error_at(kind: ErrorKind, position: Length, index: usize) -> Error {
    match Length::try_from(index).and_then(|index| position + index) {
        Ok(at) => Error::at(kind, at),
        Err(_) => Error::at(kind, position),
    }
}
