//! Strict ASN.1 DER (ITU-T X.690) encoding and decoding, borrowing from the
//! input wherever it can, with no dependencies beyond the standard library.
//!
//! Values decode with [`Decode::from_der`], which accepts exactly one DER
//! value and nothing after it, and encode with [`Encode::to_der`]. Decoding
//! rejects everything that is not DER (indefinite or non-minimal lengths,
//! non-minimal INTEGERs, BOOLEANs other than 0x00/0xFF, constructed strings,
//! non-DER times, unsorted SET OF, ...) with an [`Error`] that names the
//! [`ErrorKind`] and the byte offset. No input can make it panic, loop, or
//! nest deeper than [`MAX_DEPTH`].
//!
//! The traits compose so that derived SEQUENCE, CHOICE and ENUMERATED types
//! work as fields of each other, in `Vec`, [`asn1::SetOf`], `Option`, `Box`
//! and under tags of any class:
//!
//! - a type with [`DecodeValue`] and [`FixedTag`] is [`Decode`] (the tag is
//!   checked) and a [`Choice`] of one tag, so `Option<T>` decodes it;
//! - a type with [`EncodeValue`] and [`Tagged`] (every [`FixedTag`] type is)
//!   is [`Encode`];
//! - a [`Sequence`] type has the SEQUENCE tag.
//!
//! ```
//! use tavrin::{asn1::ObjectIdentifier, Decode, Encode};
//!
//! let oid: ObjectIdentifier = "2.5.4.3".parse()?;
//! let der = oid.to_der()?;
//! assert_eq!(der, [0x06, 0x03, 0x55, 0x04, 0x03]);
//! assert_eq!(ObjectIdentifier::from_der(&der)?, oid);
//! # Ok::<(), tavrin::Error>(())
//! ```

#![deny(missing_docs)]
#![forbid(unsafe_code)]

pub mod asn1;
mod boxed;
mod default_value;
pub mod pem;
mod error;
pub mod field;
mod length;
mod reader;
mod tag;
mod tag_clash;
mod tag_set;
mod traits;
mod writer;

pub use default_value::{reject_default, reject_default_tagged};
pub use error::{decode_choice, decode_fields, Error, ErrorKind, ErrorPath, PathSegment, Result};
#[doc(hidden)]
pub use error::{NeedsOptional, RequiredField, RequiredFieldFallback};
pub use length::Length;
pub use pem::{DecodePem, EncodePem, PemLabel};
pub use reader::{Header, Reader, SliceReader, MAX_DEPTH};
pub use tag::{Class, Tag, TagMode, TagNumber};
pub use tag_clash::TagClash;
pub use tag_set::{DecodeTags, DecodeTagsFallback, DecodeTagsOf, TagClashMessage, TagSet};
pub use traits::{Choice, Decode, DecodeValue, DerOrd, Encode, EncodeRef, EncodeValue, FixedTag, Sequence, Tagged, ValueOrd};
pub use writer::Writer;

#[cfg(test)]
mod tests {
    use crate::asn1::{
        AnyRef, BitStringRef, BmpString, BmpStringRef, ContextSpecific, GeneralizedTime, IntegerRef, NumericString,
        NumericStringRef, ObjectIdentifier, OctetString, SetOf, SetOfAsRead, UniversalString, UniversalStringRef, Unsigned, UnsignedRef, UtcTime, Utf8StringRef,
        VisibleString, VisibleStringRef,
    };
    use crate::{Decode, Encode};

    /// A xorshift generator with a fixed seed, for the tests over arbitrary
    /// input: every run sees the same inputs.
    pub(crate) fn pseudo_random() -> impl FnMut() -> u64 {
        let mut state = 0x2545_F491_4F6C_DD1Du64;
        move || {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            state
        }
    }

    /// Whatever decodes re-encodes to the same bytes (DER is canonical), and
    /// nothing panics on arbitrary input.
    fn check<'a, T: Decode<'a> + Encode>(der: &'a [u8]) {
        if let Ok(value) = T::from_der(der) {
            assert_eq!(value.to_der().unwrap(), der, "{der:02x?}");
        }
    }

    #[test]
    fn arbitrary_input_decodes_canonically_or_fails() {
        let mut next = pseudo_random();
        // Plausible headers over random content, so that values get decoded.
        let tags = [
            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0C, 0x12, 0x13, 0x16, 0x17, 0x18, 0x1A, 0x1C, 0x1E, 0x30, 0x31, 0xA0, 0x80, 0x7F,
            0x9F,
        ];
        for _ in 0..20_000 {
            let len = (next() % 12) as usize;
            let mut der = vec![tags[(next() % tags.len() as u64) as usize], len as u8];
            der.extend((0..len).map(|_| next() as u8));
            if next().is_multiple_of(4) {
                der.truncate((next() % 14) as usize);
            }
            check::<bool>(&der);
            check::<i32>(&der);
            check::<u64>(&der);
            check::<IntegerRef<'_>>(&der);
            check::<UnsignedRef<'_>>(&der);
            check::<Unsigned>(&der);
            check::<BitStringRef<'_>>(&der);
            check::<ObjectIdentifier>(&der);
            check::<Utf8StringRef<'_>>(&der);
            check::<OctetString>(&der);
            check::<NumericStringRef<'_>>(&der);
            check::<NumericString>(&der);
            check::<VisibleStringRef<'_>>(&der);
            check::<VisibleString>(&der);
            check::<BmpStringRef<'_>>(&der);
            check::<BmpString>(&der);
            check::<UniversalStringRef<'_>>(&der);
            check::<UniversalString>(&der);
            check::<UtcTime>(&der);
            check::<GeneralizedTime>(&der);
            check::<AnyRef<'_>>(&der);
            check::<Vec<AnyRef<'_>>>(&der);
            check::<SetOf<AnyRef<'_>>>(&der);
            check::<SetOfAsRead<AnyRef<'_>>>(&der);
            check::<Option<ContextSpecific<AnyRef<'_>>>>(&der);
        }
    }
}
