//! Helpers shared by the integration tests: DER written as hex, the
//! round-trip and rejection checks every derive's tests make, and running
//! openssl.
#![allow(dead_code)] // each test crate uses its own subset

use std::fmt::Debug;

use tavrin::{Decode, Encode, ErrorKind, Length, Tag};

pub mod openssl;

/// Bytes from hex pairs; blanks, newlines and `|` (element separators) are ignored.
pub fn hex(text: &str) -> Vec<u8> {
    assert!(text.bytes().all(|b| b.is_ascii_hexdigit() || b == b' ' || b == b'|' || b == b'\n'), "{text}");
    let digits: Vec<u8> = text.bytes().filter(u8::is_ascii_hexdigit).collect();
    assert_eq!(digits.len() % 2, 0, "odd number of hex digits: {text}");
    digits
        .chunks(2)
        .map(|pair| u8::from_str_radix(std::str::from_utf8(pair).unwrap(), 16).unwrap())
        .collect()
}

/// Where `needle` first occurs in `haystack`.
pub fn find(haystack: &[u8], needle: &[u8]) -> usize {
    haystack.windows(needle.len()).position(|w| w == needle).expect("pattern present")
}

/// `der` decodes to `expected`, and both the decoded and the expected value
/// encode back to exactly `der`, with the announced length.
#[track_caller]
pub fn roundtrip<'a, T: Decode<'a> + Encode + PartialEq + Debug>(der: &'a [u8], expected: &T) {
    let value = T::from_der(der).unwrap_or_else(|e| panic!("decoding {der:02X?}: {e}"));
    assert_eq!(&value, expected, "decoded from {der:02X?}");
    assert_eq!(value.to_der().unwrap(), der, "encoding of {value:?}");
    assert_eq!(expected.to_der().unwrap(), der, "encoding of {expected:?}");
    assert_eq!(expected.encoded_len().unwrap(), Length::new(der.len() as u32));
}

/// Decoding `der` fails with `kind` (the error is a value, never a panic).
#[track_caller]
pub fn rejects<'a, T: Decode<'a> + Debug>(der: &'a [u8], kind: ErrorKind) {
    match T::from_der(der) {
        Ok(value) => panic!("{der:02X?} decoded to {value:?}, expected {kind:?}"),
        Err(e) => assert_eq!(e.kind(), kind, "{der:02X?}: {e}"),
    }
}

/// The error of an element whose tag is not the one expected.
pub fn unexpected(expected: Tag, actual: Tag) -> ErrorKind {
    ErrorKind::TagUnexpected { expected: Some(expected), actual }
}
