//! Tags: identifier octets of DER elements.

use core::fmt;

use crate::{Error, ErrorKind};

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

/// A tag number from 0 to 30, the numbers that fit the identifier octet
/// (high-tag-number form is not supported).
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct TagNumber(u8);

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
    /// The largest supported tag number.
    pub const MAX: u8 = 30;

    /// The tag number `value`, or `None` above 30.
    pub const fn new(value: u8) -> Option<Self> {
        if value <= Self::MAX {
            Some(TagNumber(value))
        } else {
            None
        }
    }

    /// The number.
    pub const fn value(self) -> u8 {
        self.0
    }
}

impl TryFrom<u8> for TagNumber {
    type Error = Error;

    fn try_from(value: u8) -> Result<Self, Error> {
        TagNumber::new(value).ok_or(Error::new(ErrorKind::TagNumberUnsupported))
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

/// Named universal tags: variant, number, constructed.
const UNIVERSAL: [(Tag, u8, bool); 21] = [
    (Tag::Boolean, 1, false),
    (Tag::Integer, 2, false),
    (Tag::BitString, 3, false),
    (Tag::OctetString, 4, false),
    (Tag::Null, 5, false),
    (Tag::ObjectIdentifier, 6, false),
    (Tag::Real, 9, false),
    (Tag::Enumerated, 10, false),
    (Tag::Utf8String, 12, false),
    (Tag::Sequence, 16, true),
    (Tag::Set, 17, true),
    (Tag::NumericString, 18, false),
    (Tag::PrintableString, 19, false),
    (Tag::TeletexString, 20, false),
    (Tag::VideotexString, 21, false),
    (Tag::Ia5String, 22, false),
    (Tag::UtcTime, 23, false),
    (Tag::GeneralizedTime, 24, false),
    (Tag::VisibleString, 26, false),
    (Tag::UniversalString, 28, false),
    (Tag::BmpString, 30, false),
];

impl Tag {
    /// Parses an identifier octet. Rejects the high-tag-number form
    /// ([`ErrorKind::TagNumberUnsupported`]), universal tag 0 and named
    /// universal types with the wrong constructed bit ([`ErrorKind::TagInvalid`]):
    /// DER encodes strings primitive and SEQUENCE/SET constructed.
    pub fn from_octet(octet: u8) -> Result<Tag, ErrorKind> {
        let constructed = octet & 0x20 != 0;
        let number = TagNumber::new(octet & 0x1F).ok_or(ErrorKind::TagNumberUnsupported)?;
        Ok(match octet >> 6 {
            0 => {
                if number.0 == 0 {
                    return Err(ErrorKind::TagInvalid);
                }
                match UNIVERSAL.iter().find(|(_, n, _)| *n == number.0) {
                    Some((tag, _, c)) if *c == constructed => *tag,
                    Some(_) => return Err(ErrorKind::TagInvalid),
                    None => Tag::Universal { constructed, number },
                }
            }
            1 => Tag::Application { constructed, number },
            2 => Tag::ContextSpecific { constructed, number },
            _ => Tag::Private { constructed, number },
        })
    }

    /// The identifier octet of this tag.
    pub fn octet(self) -> u8 {
        let class_bits = match self.class() {
            Class::Universal => 0x00,
            Class::Application => 0x40,
            Class::ContextSpecific => 0x80,
            Class::Private => 0xC0,
        };
        class_bits | if self.is_constructed() { 0x20 } else { 0 } | self.number().0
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
    pub fn number(self) -> TagNumber {
        match self {
            Tag::Universal { number, .. }
            | Tag::Application { number, .. }
            | Tag::ContextSpecific { number, .. }
            | Tag::Private { number, .. } => number,
            named => UNIVERSAL
                .iter()
                .find(|(tag, _, _)| *tag == named)
                .map_or(TagNumber(0), |(_, n, _)| TagNumber(*n)),
        }
    }

    /// Whether elements with this tag are constructed.
    pub fn is_constructed(self) -> bool {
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
            }
        }
        assert_eq!(Tag::from_octet(0x30), Ok(Tag::Sequence));
        assert_eq!(Tag::from_octet(0xA3), Ok(Tag::ContextSpecific { constructed: true, number: TagNumber::N3 }));
        assert_eq!(Tag::from_octet(0x0E), Ok(Tag::Universal { constructed: false, number: TagNumber::new(14).unwrap() }));
    }

    #[test]
    fn invalid_octets() {
        let cases = [
            (0x00, ErrorKind::TagInvalid),           // end-of-contents
            (0x10, ErrorKind::TagInvalid),           // primitive SEQUENCE
            (0x24, ErrorKind::TagInvalid),           // constructed OCTET STRING (BER only)
            (0x1F, ErrorKind::TagNumberUnsupported), // high-tag-number form
            (0xBF, ErrorKind::TagNumberUnsupported),
        ];
        for (octet, kind) in cases {
            assert_eq!(Tag::from_octet(octet), Err(kind), "{octet:#04x}");
        }
    }
}
