//! Lengths and byte offsets, with checked arithmetic.

use core::fmt;
use core::ops::Add;

use crate::{Error, ErrorKind, Result};

/// A length (or byte offset) in an encoding: 0 to 2^32 - 1. All arithmetic on
/// it is checked and fails with [`ErrorKind::LengthOverflow`].
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Length(u32);

impl Length {
    /// Zero bytes.
    pub const ZERO: Length = Length(0);
    /// One byte.
    pub const ONE: Length = Length(1);
    /// The largest length supported.
    pub const MAX: Length = Length(u32::MAX);

    /// A length of `value` bytes.
    pub const fn new(value: u32) -> Self {
        Length(value)
    }

    /// The length as a `u32`.
    pub const fn value(self) -> u32 {
        self.0
    }

    /// The length as a `usize`.
    pub const fn as_usize(self) -> usize {
        self.0 as usize
    }

    /// `self - other`, failing if `other` is larger.
    pub fn checked_sub(self, other: Length) -> Result<Length> {
        self.0.checked_sub(other.0).map(Length).ok_or(Error::new(ErrorKind::LengthOverflow))
    }

    /// The number of bytes the DER length octets of this length take.
    pub fn encoded_len(self) -> Length {
        Length(match self.0 {
            0..=0x7F => 1,
            0x80..=0xFF => 2,
            0x100..=0xFFFF => 3,
            0x1_0000..=0xFF_FFFF => 4,
            _ => 5,
        })
    }

    /// The length of a whole element with a one-octet tag (tag octet, length
    /// octets, `self` bytes of content).
    pub fn for_tlv(self) -> Result<Length> {
        (Length::ONE + self.encoded_len())? + self
    }
}

impl Add for Length {
    type Output = Result<Length>;

    fn add(self, other: Length) -> Result<Length> {
        self.0.checked_add(other.0).map(Length).ok_or(Error::new(ErrorKind::LengthOverflow))
    }
}

impl From<u8> for Length {
    fn from(value: u8) -> Self {
        Length(value.into())
    }
}

impl From<u16> for Length {
    fn from(value: u16) -> Self {
        Length(value.into())
    }
}

impl From<u32> for Length {
    fn from(value: u32) -> Self {
        Length(value)
    }
}

impl TryFrom<usize> for Length {
    type Error = Error;

    fn try_from(value: usize) -> Result<Self> {
        u32::try_from(value).map(Length).map_err(|_| Error::new(ErrorKind::LengthOverflow))
    }
}

impl From<Length> for u32 {
    fn from(length: Length) -> u32 {
        length.0
    }
}

impl From<Length> for usize {
    fn from(length: Length) -> usize {
        length.as_usize()
    }
}

impl fmt::Display for Length {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(&self.0, f)
    }
}
