//! The ASN.1 types: strings, times, OIDs, context-specific tagging and more.
//!
//! Rust types that are ASN.1 types themselves: `bool` (BOOLEAN), `u8` to
//! `u128` and `i8` to `i128` (INTEGER, minimal two's complement), `&'a str`
//! and `String` (UTF8String), `&'a [u8]` (OCTET STRING), `Vec<T>`
//! (SEQUENCE OF) and `Option<T>` (OPTIONAL).

mod any;
mod bit_string;
mod context_specific;
mod integer;
mod oid;
mod sequence_of;
mod strings;
mod time;
mod wide_strings;

pub use any::AnyRef;
pub use bit_string::BitStringRef;
pub use context_specific::{ContextSpecific, ContextSpecificRef, DecodeImplicit};
pub use integer::{IntegerRef, Null};
pub use oid::ObjectIdentifier;
pub use sequence_of::SetOf;
pub use strings::{
    ByteStringContent, Ia5StringRef, NumericString, NumericStringRef, OctetStringRef, PrintableStringRef,
    TeletexStringRef, Utf8StringRef, VideotexStringRef, VisibleString, VisibleStringRef,
};
pub use time::{DateTime, GeneralizedTime, UtcTime};
pub use wide_strings::{BmpString, BmpStringRef, UniversalString, UniversalStringRef};
