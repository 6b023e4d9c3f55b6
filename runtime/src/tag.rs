//! Tags: identifier octets of DER elements.

use core::fmt;

use crate::{Error, ErrorKind, Length, Writer};

/// The class of a tag (bits 8 and 7 of the identifier octet).
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub enum Class {
    /// Universal: the types of X.680 itself.
    Universal,
    /// Application-wide.
    Application,
    /// Context-specific: meaningful within the enclosing type.
    ContextSpecific,
    /// Private use.
    Private,
}

impl Class {
    /// The tag of this class with `constructed` and `number`. A universal
    /// number that has a named tag gives that tag (whose own constructed bit
    /// DER fixes).
    #[inline]
    pub const fn tag(self, constructed: bool, number: TagNumber) -> Tag {
        match self {
            Class::Universal => universal_tag(constructed, number),
            Class::Application => Tag::Application { constructed, number },
            Class::ContextSpecific => Tag::ContextSpecific { constructed, number },
            Class::Private => Tag::Private { constructed, number },
        }
    }
}

/// [`Class::tag`] for the universal class, kept out of line so that the
/// other classes' tags inline to nothing.
#[inline(never)]
const fn universal_tag(constructed: bool, number: TagNumber) -> Tag {
    match named_universal(number.0) {
        Some((tag, _)) => tag,
        None => Tag::Universal { constructed, number },
    }
}

/// A tag number: 0 to 30 fit the identifier octet, larger ones take the
/// high-tag-number form (base-128 octets after it), up to 2^32 - 1.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct TagNumber(u32);

macro_rules! tag_numbers {
    ($($name:ident = $value:literal,)*) => {
        impl TagNumber {
            $(
                #[doc = concat!("Tag number ", stringify!($value), ".")]
                pub const $name: TagNumber = TagNumber($value);
            )*
        }
    };
}

tag_numbers! {
    N0 = 0, N1 = 1, N2 = 2, N3 = 3, N4 = 4, N5 = 5, N6 = 6, N7 = 7, N8 = 8, N9 = 9,
    N10 = 10, N11 = 11, N12 = 12, N13 = 13, N14 = 14, N15 = 15, N16 = 16, N17 = 17,
    N18 = 18, N19 = 19, N20 = 20, N21 = 21, N22 = 22, N23 = 23, N24 = 24, N25 = 25,
    N26 = 26, N27 = 27, N28 = 28, N29 = 29, N30 = 30,
}

impl TagNumber {
    /// The largest number that fits the identifier octet itself (low-tag-number form).
    pub const MAX_LOW: u32 = 30;
    /// The largest tag number supported.
    pub const MAX: u32 = u32::MAX;

    /// The tag number `value` (every `u32` is one).
    pub const fn new(value: u32) -> Self {
        TagNumber(value)
    }

    /// The number.
    pub const fn value(self) -> u32 {
        self.0
    }

    /// Whether the number takes the high-tag-number form (31 and above).
    pub const fn is_high(self) -> bool {
        self.0 > Self::MAX_LOW
    }
}

impl From<u8> for TagNumber {
    fn from(value: u8) -> Self {
        TagNumber(value.into())
    }
}

impl From<u32> for TagNumber {
    fn from(value: u32) -> Self {
        TagNumber(value)
    }
}

impl From<TagNumber> for u32 {
    fn from(number: TagNumber) -> u32 {
        number.0
    }
}

impl fmt::Display for TagNumber {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(&self.0, f)
    }
}

/// Tagging mode of a context-specific field.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub enum TagMode {
    /// The tagged element wraps the whole inner element (tag, length, value);
    /// always constructed.
    #[default]
    Explicit,
    /// The tag replaces the inner element's own tag; constructed only when the
    /// inner type is.
    Implicit,
}

/// The tag of a DER element. Universal types with a named variant are always
/// represented by that variant, never by [`Tag::Universal`].
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[non_exhaustive]
pub enum Tag {
    /// BOOLEAN (universal 1).
    Boolean,
    /// INTEGER (universal 2).
    Integer,
    /// BIT STRING (universal 3).
    BitString,
    /// OCTET STRING (universal 4).
    OctetString,
    /// NULL (universal 5).
    Null,
    /// OBJECT IDENTIFIER (universal 6).
    ObjectIdentifier,
    /// REAL (universal 9).
    Real,
    /// ENUMERATED (universal 10).
    Enumerated,
    /// UTF8String (universal 12).
    Utf8String,
    /// SEQUENCE and SEQUENCE OF (universal 16, constructed).
    Sequence,
    /// SET and SET OF (universal 17, constructed).
    Set,
    /// NumericString (universal 18).
    NumericString,
    /// PrintableString (universal 19).
    PrintableString,
    /// TeletexString (universal 20).
    TeletexString,
    /// VideotexString (universal 21).
    VideotexString,
    /// IA5String (universal 22).
    Ia5String,
    /// UTCTime (universal 23).
    UtcTime,
    /// GeneralizedTime (universal 24).
    GeneralizedTime,
    /// VisibleString (universal 26).
    VisibleString,
    /// UniversalString (universal 28).
    UniversalString,
    /// BMPString (universal 30).
    BmpString,
    /// Any other universal tag number (never 0).
    Universal {
        /// Constructed bit.
        constructed: bool,
        /// Tag number.
        number: TagNumber,
    },
    /// Application-class tag.
    Application {
        /// Constructed bit.
        constructed: bool,
        /// Tag number.
        number: TagNumber,
    },
    /// Context-specific tag.
    ContextSpecific {
        /// Constructed bit.
        constructed: bool,
        /// Tag number.
        number: TagNumber,
    },
    /// Private-class tag.
    Private {
        /// Constructed bit.
        constructed: bool,
        /// Tag number.
        number: TagNumber,
    },
}

/// The named universal tag of `number`, and whether DER has it constructed.
const fn named_universal(number: u32) -> Option<(Tag, bool)> {
    Some(match number {
        1 => (Tag::Boolean, false),
        2 => (Tag::Integer, false),
        3 => (Tag::BitString, false),
        4 => (Tag::OctetString, false),
        5 => (Tag::Null, false),
        6 => (Tag::ObjectIdentifier, false),
        9 => (Tag::Real, false),
        10 => (Tag::Enumerated, false),
        12 => (Tag::Utf8String, false),
        16 => (Tag::Sequence, true),
        17 => (Tag::Set, true),
        18 => (Tag::NumericString, false),
        19 => (Tag::PrintableString, false),
        20 => (Tag::TeletexString, false),
        21 => (Tag::VideotexString, false),
        22 => (Tag::Ia5String, false),
        23 => (Tag::UtcTime, false),
        24 => (Tag::GeneralizedTime, false),
        26 => (Tag::VisibleString, false),
        28 => (Tag::UniversalString, false),
        30 => (Tag::BmpString, false),
        _ => return None,
    })
}

/// The tag of class `class` (the two class bits), constructed bit and number:
/// universal tag 0 and named universal types with the wrong constructed bit
/// are not DER ([`ErrorKind::TagInvalid`]).
const fn assemble(class: u8, constructed: bool, number: u32) -> Result<Tag, ErrorKind> {
    let number = TagNumber(number);
    Ok(match class {
        0 => match named_universal(number.0) {
            Some((tag, c)) if c == constructed => tag,
            Some(_) => return Err(ErrorKind::TagInvalid),
            None if number.0 == 0 => return Err(ErrorKind::TagInvalid),
            None => Tag::Universal { constructed, number },
        },
        1 => Tag::Application { constructed, number },
        2 => Tag::ContextSpecific { constructed, number },
        _ => Tag::Private { constructed, number },
    })
}

/// The tag of every identifier octet that is a whole valid tag by itself;
/// `None` for the others (the first octet of the high-tag-number form, and
/// invalid octets), which take the slow path.
static SHORT_TAGS: [Option<Tag>; 256] = {
    let mut tags = [None; 256];
    let mut octet = 0;
    while octet < 256 {
        let o = octet as u8;
        if o & 0x1F != 0x1F {
            if let Ok(tag) = assemble(o >> 6, o & 0x20 != 0, (o & 0x1F) as u32) {
                tags[octet] = Some(tag);
            }
        }
        octet += 1;
    }
    tags
};

/// The tag of a one-octet identifier, if it is a whole valid tag.
#[inline(always)]
pub(crate) fn short_tag(octet: u8) -> Option<Tag> {
    SHORT_TAGS[usize::from(octet)]
}

impl Tag {
    /// Parses a one-octet identifier. Rejects universal tag 0 and named
    /// universal types with the wrong constructed bit
    /// ([`ErrorKind::TagInvalid`]): DER encodes strings primitive and
    /// SEQUENCE/SET constructed. The first octet of the high-tag-number form
    /// (number bits `11111`) is not a whole tag ([`ErrorKind::Truncated`]):
    /// [`Tag::parse`] reads the octets that follow it.
    #[inline]
    pub fn from_octet(octet: u8) -> Result<Tag, ErrorKind> {
        match SHORT_TAGS[usize::from(octet)] {
            Some(tag) => Ok(tag),
            None if octet & 0x1F == 0x1F => Err(ErrorKind::Truncated),
            None => Err(ErrorKind::TagInvalid),
        }
    }

    /// Parses the identifier octets at the start of `bytes`, which begin at
    /// byte offset `offset` of the input, and returns the tag with the number
    /// of octets it takes. Beyond [`Tag::from_octet`]'s rules, the
    /// high-tag-number form must be minimal: numbers below 31 in it and a
    /// leading 0x80 octet are [`ErrorKind::TagInvalid`], numbers above
    /// [`TagNumber::MAX`] [`ErrorKind::TagNumberUnsupported`].
    #[inline]
    pub fn parse(bytes: &[u8], offset: Length) -> crate::Result<(Tag, Length)> {
        match bytes.first() {
            Some(octet) => match SHORT_TAGS[usize::from(*octet)] {
                Some(tag) => Ok((tag, Length::ONE)),
                None => Self::parse_long(bytes, offset),
            },
            None => Err(Error::at(ErrorKind::Truncated, offset)),
        }
    }

    /// [`Tag::parse`] for everything but a valid one-octet tag.
    #[cold]
    fn parse_long(bytes: &[u8], offset: Length) -> crate::Result<(Tag, Length)> {
        let at = |index: usize, kind: ErrorKind| crate::traits::error_at(kind, offset, index);
        let first = *bytes.first().ok_or_else(|| at(0, ErrorKind::Truncated))?;
        let constructed = first & 0x20 != 0;
        if first & 0x1F != 0x1F {
            return Err(at(0, assemble(first >> 6, constructed, (first & 0x1F) as u32).err().unwrap_or(ErrorKind::TagInvalid)));
        }
        let mut number: u32 = 0;
        let mut index = 1;
        loop {
            let octet = *bytes.get(index).ok_or_else(|| at(index, ErrorKind::Truncated))?;
            if index == 1 && octet == 0x80 {
                return Err(at(index, ErrorKind::TagInvalid)); // leading zero bits: not minimal
            }
            if number > TagNumber::MAX >> 7 {
                return Err(at(index, ErrorKind::TagNumberUnsupported));
            }
            number = (number << 7) | u32::from(octet & 0x7F);
            index += 1;
            if octet & 0x80 == 0 {
                break;
            }
        }
        if number <= TagNumber::MAX_LOW {
            return Err(at(1, ErrorKind::TagInvalid)); // fits the identifier octet
        }
        let tag = assemble(first >> 6, constructed, number).map_err(|kind| at(0, kind))?;
        // At most 1 + 5 octets.
        Ok((tag, Length::new(index as u32)))
    }

    /// The first identifier octet of this tag (the only one for numbers
    /// below 31; number bits `11111` for the high-tag-number form).
    #[inline]
    pub fn octet(self) -> u8 {
        let (class_bits, constructed, number) = match self {
            Tag::Universal { constructed, number } => (0x00, constructed, number.0),
            Tag::Application { constructed, number } => (0x40, constructed, number.0),
            Tag::ContextSpecific { constructed, number } => (0x80, constructed, number.0),
            Tag::Private { constructed, number } => (0xC0, constructed, number.0),
            named => return named.named_octet(),
        };
        // Masked to 5 bits, then 0x1F for every larger number.
        class_bits | if constructed { 0x20 } else { 0 } | number.min(0x1F) as u8
    }

    /// The identifier octet of this tag if it is the only one (numbers up to 30).
    #[inline(always)]
    pub(crate) fn single_octet(self) -> Option<u8> {
        match self {
            Tag::Universal { number, .. }
            | Tag::Application { number, .. }
            | Tag::ContextSpecific { number, .. }
            | Tag::Private { number, .. }
                if number.is_high() =>
            {
                None
            }
            tag => Some(tag.octet()),
        }
    }

    /// The number of a named universal tag (0 for the others).
    pub(crate) const fn universal_number(self) -> u32 {
        (self.named_octet() & 0x1F) as u32
    }

    /// The identifier octet of a named universal tag.
    #[inline]
    const fn named_octet(self) -> u8 {
        match self {
            Tag::Boolean => 0x01,
            Tag::Integer => 0x02,
            Tag::BitString => 0x03,
            Tag::OctetString => 0x04,
            Tag::Null => 0x05,
            Tag::ObjectIdentifier => 0x06,
            Tag::Real => 0x09,
            Tag::Enumerated => 0x0A,
            Tag::Utf8String => 0x0C,
            Tag::Sequence => 0x30,
            Tag::Set => 0x31,
            Tag::NumericString => 0x12,
            Tag::PrintableString => 0x13,
            Tag::TeletexString => 0x14,
            Tag::VideotexString => 0x15,
            Tag::Ia5String => 0x16,
            Tag::UtcTime => 0x17,
            Tag::GeneralizedTime => 0x18,
            Tag::VisibleString => 0x1A,
            Tag::UniversalString => 0x1C,
            Tag::BmpString => 0x1E,
            // Not named: never reached through `octet`.
            Tag::Universal { .. } | Tag::Application { .. } | Tag::ContextSpecific { .. } | Tag::Private { .. } => 0,
        }
    }

    /// Number of identifier octets of this tag.
    #[inline]
    pub fn encoded_len(self) -> Length {
        let number = self.number().0;
        if number <= TagNumber::MAX_LOW {
            Length::ONE
        } else {
            Length::new(1 + (32 - number.leading_zeros()).div_ceil(7))
        }
    }

    /// Writes the identifier octets into `buffer` and returns how many (1 to 6).
    #[inline]
    pub(crate) fn write_into(self, buffer: &mut [u8; 6]) -> usize {
        buffer[0] = self.octet();
        let number = self.number().0;
        if number <= TagNumber::MAX_LOW {
            return 1;
        }
        let groups = (32 - number.leading_zeros()).div_ceil(7) as usize;
        for (i, slot) in buffer.iter_mut().skip(1).take(groups).enumerate() {
            let shift = 7 * (groups - 1 - i);
            let more = if i + 1 < groups { 0x80 } else { 0 };
            *slot = ((number >> shift) & 0x7F) as u8 | more;
        }
        1 + groups
    }

    /// Writes the identifier octets.
    pub fn encode(self, writer: &mut impl Writer) -> crate::Result<()> {
        let mut buffer = [0; 6];
        let len = self.write_into(&mut buffer);
        writer.write(buffer.get(..len).unwrap_or(&[]))
    }

    /// The class of this tag.
    pub fn class(self) -> Class {
        match self {
            Tag::Application { .. } => Class::Application,
            Tag::ContextSpecific { .. } => Class::ContextSpecific,
            Tag::Private { .. } => Class::Private,
            _ => Class::Universal,
        }
    }

    /// The tag number.
    #[inline]
    pub fn number(self) -> TagNumber {
        match self {
            Tag::Universal { number, .. }
            | Tag::Application { number, .. }
            | Tag::ContextSpecific { number, .. }
            | Tag::Private { number, .. } => number,
            named => TagNumber(u32::from(named.named_octet() & 0x1F)),
        }
    }

    /// Whether elements with this tag are constructed.
    #[inline]
    pub const fn is_constructed(self) -> bool {
        match self {
            Tag::Universal { constructed, .. }
            | Tag::Application { constructed, .. }
            | Tag::ContextSpecific { constructed, .. }
            | Tag::Private { constructed, .. } => constructed,
            Tag::Sequence | Tag::Set => true,
            _ => false,
        }
    }

    /// The error for a value of this type that is not allowed
    /// ([`ErrorKind::Value`]), e.g. a missing required field with this tag.
    pub fn value_error(self) -> Error {
        Error::new(ErrorKind::Value { tag: self })
    }

    /// The error for finding `actual` where this tag was expected.
    pub fn unexpected_error(self, actual: Tag) -> Error {
        Error::new(ErrorKind::TagUnexpected { expected: Some(self), actual })
    }
}

impl fmt::Display for Tag {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let name = match self {
            Tag::Boolean => "BOOLEAN",
            Tag::Integer => "INTEGER",
            Tag::BitString => "BIT STRING",
            Tag::OctetString => "OCTET STRING",
            Tag::Null => "NULL",
            Tag::ObjectIdentifier => "OBJECT IDENTIFIER",
            Tag::Real => "REAL",
            Tag::Enumerated => "ENUMERATED",
            Tag::Utf8String => "UTF8String",
            Tag::Sequence => "SEQUENCE",
            Tag::Set => "SET",
            Tag::NumericString => "NumericString",
            Tag::PrintableString => "PrintableString",
            Tag::TeletexString => "TeletexString",
            Tag::VideotexString => "VideotexString",
            Tag::Ia5String => "IA5String",
            Tag::UtcTime => "UTCTime",
            Tag::GeneralizedTime => "GeneralizedTime",
            Tag::VisibleString => "VisibleString",
            Tag::UniversalString => "UniversalString",
            Tag::BmpString => "BMPString",
            Tag::Universal { constructed, number } => {
                return write!(f, "[UNIVERSAL {number}]{}", if *constructed { " (constructed)" } else { "" })
            }
            Tag::Application { constructed, number } => {
                return write!(f, "[APPLICATION {number}]{}", if *constructed { " (constructed)" } else { "" })
            }
            Tag::ContextSpecific { constructed, number } => {
                return write!(f, "[{number}]{}", if *constructed { " (constructed)" } else { "" })
            }
            Tag::Private { constructed, number } => {
                return write!(f, "[PRIVATE {number}]{}", if *constructed { " (constructed)" } else { "" })
            }
        };
        f.write_str(name)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn every_valid_octet_round_trips() {
        for octet in 0..=u8::MAX {
            if let Ok(tag) = Tag::from_octet(octet) {
                assert_eq!(tag.octet(), octet, "{tag}");
                assert_eq!(Tag::parse(&[octet], Length::ZERO), Ok((tag, Length::ONE)));
                assert_eq!(tag.encoded_len(), Length::ONE);
            }
        }
        assert_eq!(Tag::from_octet(0x30), Ok(Tag::Sequence));
        assert_eq!(Tag::from_octet(0xA3), Ok(Tag::ContextSpecific { constructed: true, number: TagNumber::N3 }));
        assert_eq!(Tag::from_octet(0x0E), Ok(Tag::Universal { constructed: false, number: TagNumber::new(14) }));
    }

    #[test]
    fn invalid_octets() {
        let cases = [
            (0x00, ErrorKind::TagInvalid), // end-of-contents
            (0x10, ErrorKind::TagInvalid), // primitive SEQUENCE
            (0x24, ErrorKind::TagInvalid), // constructed OCTET STRING (BER only)
            (0x1F, ErrorKind::Truncated),  // high-tag-number form: more octets follow
            (0xBF, ErrorKind::Truncated),
        ];
        for (octet, kind) in cases {
            assert_eq!(Tag::from_octet(octet), Err(kind), "{octet:#04x}");
        }
    }

    #[test]
    fn high_tag_numbers_round_trip() {
        let tag = |class: u8, constructed: bool, number: u32| assemble(class, constructed, number).unwrap();
        // (identifier octets, tag), hand-checked: number bits 11111, then the
        // number in base 128, high bit set on all but the last octet.
        let cases: [(&[u8], Tag); 7] = [
            (&[0x1F, 0x1F], tag(0, false, 31)),
            (&[0x5F, 0x1F], tag(1, false, 31)),
            (&[0x7F, 0x20], tag(1, true, 32)),
            (&[0x9F, 0x7F], tag(2, false, 127)),
            (&[0xBF, 0x81, 0x00], tag(2, true, 128)),
            (&[0xDF, 0x83, 0xFF, 0x7F], tag(3, false, 0xFFFF)),
            (&[0xFF, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F], tag(3, true, u32::MAX)),
        ];
        for (octets, expected) in cases {
            let mut input = octets.to_vec();
            input.push(0x00); // what follows is not read
            let (parsed, len) = Tag::parse(&input, Length::ZERO).unwrap();
            assert_eq!((parsed, len.as_usize()), (expected, octets.len()), "{octets:02x?}");
            assert_eq!(parsed.encoded_len().as_usize(), octets.len());
            let mut written = Vec::new();
            parsed.encode(&mut written).unwrap();
            assert_eq!(written, octets);
        }
    }

    #[test]
    fn non_minimal_and_oversized_high_tags() {
        // (input, error, its offset from the start of the input)
        let cases: [(&[u8], ErrorKind, u32); 8] = [
            (&[0x1F, 0x1E], ErrorKind::TagInvalid, 1),       // 30 fits the octet
            (&[0x9F, 0x00], ErrorKind::TagInvalid, 1),       // 0 likewise
            (&[0x5F, 0x80, 0x20], ErrorKind::TagInvalid, 1), // leading 0x80
            (&[0xDF, 0x90, 0x80, 0x80, 0x80, 0x00], ErrorKind::TagNumberUnsupported, 5), // 2^32
            (&[0xDF, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00], ErrorKind::TagNumberUnsupported, 6), // 2^35
            (&[0x5F], ErrorKind::Truncated, 1),
            (&[0x5F, 0x81], ErrorKind::Truncated, 2),
            (&[0x3F, 0x10], ErrorKind::TagInvalid, 1), // universal 16 in long form
        ];
        for (input, kind, index) in cases {
            let e = Tag::parse(input, Length::new(10)).unwrap_err();
            assert_eq!((e.kind(), e.position()), (kind, Some(Length::new(10 + index))), "{input:02x?}");
        }
    }
}
