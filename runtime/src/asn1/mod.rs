//! The ASN.1 types: strings, times, OIDs, context-specific tagging and more.
//!
//! Which Rust type is which ASN.1 type, as a field, a CHOICE variant or an
//! element (borrowed `…Ref<'a>` types point into the input; the owned ones
//! copy):
//!
//! | ASN.1 | Rust |
//! |---|---|
//! | BOOLEAN | `bool` |
//! | INTEGER | `u8` to `u128`, `i8` to `i128` (minimal two's complement), [`IntegerRef`] (any size) |
//! | INTEGER, non-negative | [`UnsignedRef`], [`Unsigned`] (owned): any size, the magnitude without DER's sign octet |
//! | NULL | [`Null`] |
//! | OBJECT IDENTIFIER | [`ObjectIdentifier`] |
//! | BIT STRING | [`BitStringRef`] |
//! | OCTET STRING | [`OctetStringRef`], `&'a [u8]`, [`OctetString`] (owned) |
//! | UTF8String | [`Utf8StringRef`], `&'a str`, `String` |
//! | PrintableString | [`PrintableStringRef`] |
//! | IA5String | [`Ia5StringRef`] |
//! | VisibleString | [`VisibleStringRef`], [`VisibleString`] |
//! | NumericString | [`NumericStringRef`], [`NumericString`] |
//! | BMPString | [`BmpStringRef`], [`BmpString`] |
//! | UniversalString | [`UniversalStringRef`], [`UniversalString`] |
//! | TeletexString, VideotexString | [`TeletexStringRef`], [`VideotexStringRef`] (any octets) |
//! | UTCTime | [`UtcTime`] |
//! | GeneralizedTime | [`GeneralizedTime`] (fractions of a second kept) |
//! | SEQUENCE OF T | `Vec<T>` |
//! | SET OF T | [`SetOf<T>`] (elements in DER order), [`SetOfAsRead<T>`] (any order, kept as read) |
//! | ANY, or any element kept undecoded | [`AnyRef`] |
//! | `[N] EXPLICIT T` | [`ContextSpecific<T>`] |
//! | `[APPLICATION N] T`, `[PRIVATE N] IMPLICIT T`, ... at one use | [`Explicit<APPLICATION, N, T>`](Explicit), [`Implicit<PRIVATE, N, T>`](Implicit) |
//! | `T OPTIONAL` | `Option<T>` |
//! | T, boxed (a recursive type) | `Box<T>`: a SEQUENCE, a derived CHOICE or a runtime type |
//! | SEQUENCE, CHOICE, ENUMERATED | your own types, with the derives |
//!
//! `Vec<u8>` is therefore SEQUENCE OF INTEGER, not OCTET STRING: use
//! [`OctetString`] for owned octets.

mod any;
mod bit_string;
mod context_specific;
mod integer;
mod oid;
mod sequence_of;
mod set_of_as_read;
mod strings;
mod tagged;
mod time;
mod unsigned;
mod wide_strings;

pub use any::AnyRef;
pub use bit_string::BitStringRef;
pub use context_specific::{ContextSpecific, ContextSpecificRef, DecodeImplicit};
pub use integer::{IntegerRef, Null};
pub use oid::ObjectIdentifier;
pub use sequence_of::SetOf;
pub use set_of_as_read::SetOfAsRead;
pub use strings::{
    ByteStringContent, Ia5StringRef, NumericString, NumericStringRef, OctetString, OctetStringRef, PrintableStringRef,
    TeletexStringRef, Utf8StringRef, VideotexStringRef, VisibleString, VisibleStringRef,
};
pub(crate) use tagged::{decode_explicit_in, decode_implicit_in};
pub use tagged::{
    read_explicit, Explicit, ExplicitInner, Implicit, TaggedValue, TaggedValueRef, APPLICATION, CONTEXT_SPECIFIC, PRIVATE,
    UNIVERSAL,
};
pub use time::{DateTime, GeneralizedTime, UtcTime};
pub use unsigned::{Unsigned, UnsignedRef};
pub use wide_strings::{BmpString, BmpStringRef, UniversalString, UniversalStringRef};
