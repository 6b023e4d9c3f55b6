//! `#[derive(Enumerated)]` end to end: derived enums decode DER written out by
//! hand (X.690 8.4: ENUMERATED, tag 0x0A, content as for INTEGER: minimal
//! two's complement, so unsigned values with the top bit set get a leading
//! 0x00) and re-encode it byte for byte; unknown and out-of-range values fail
//! with the runtime's error.

use std::fmt::Debug;

use tavrin::{Decode, ErrorKind, FixedTag, Length, Tag, TagNumber};
use tavrin_derive::{Enumerated, Sequence};

mod common;
use common::{hex, roundtrip, rejects, unexpected};

const UNKNOWN_ENUMERATED: ErrorKind = ErrorKind::Value { tag: Tag::Enumerated };
const UNKNOWN_INTEGER: ErrorKind = ErrorKind::Value { tag: Tag::Integer };

/// `CRLReason` of RFC 5280 5.3.1: value 7 is not used.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
enum CrlReason {
    Unspecified = 0,
    KeyCompromise = 1,
    CaCompromise = 2,
    AffiliationChanged = 3,
    Superseded = 4,
    CessationOfOperation = 5,
    CertificateHold = 6,
    RemoveFromCrl = 8,
    PrivilegeWithdrawn = 9,
    AaCompromise = 10,
}

/// Values around the octet boundaries of `u8`, in assorted spellings.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
enum Byte {
    Low = 0x7F,
    High = 0b1000_0000,
    Max = 255u8,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u16)]
enum Wide {
    Small = 1,
    Mid = 0x7FFF,
    Top = 0x8000,
    Max = 65_535,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u32)]
enum Huge {
    Zero = 0,
    ThreeOctets = 0x00FF_FFFF,
    FourOctets = 0x0100_0000,
    TopBit = 0x8000_0000,
    Max = 4294967295,
}

/// `Version ::= INTEGER { v1(0), v2(1), v3(2) }` of X.509.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
enum Version {
    V1 = 0,
    V2 = 1,
    V3 = 2,
}

/// An explicit `type = "ENUMERATED"`, an ignored key, other attributes.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[asn1(type = "ENUMERATED", tag_mode = "IMPLICIT")]
#[repr(u16)]
#[allow(dead_code)]
enum LastTypeWins {
    /// Documented variant.
    #[doc = "still"]
    One = 0o1,
}

#[test]
fn values_encode_in_minimal_twos_complement() {
    let cases = [
        ("0A 01 00", CrlReason::Unspecified),
        ("0A 01 01", CrlReason::KeyCompromise),
        ("0A 01 06", CrlReason::CertificateHold),
        ("0A 01 08", CrlReason::RemoveFromCrl),
        ("0A 01 0A", CrlReason::AaCompromise),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    let cases = [("0A 01 7F", Byte::Low), ("0A 02 00 80", Byte::High), ("0A 02 00 FF", Byte::Max)];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    let cases = [
        ("0A 01 01", Wide::Small),
        ("0A 02 7F FF", Wide::Mid),
        ("0A 03 00 80 00", Wide::Top),
        ("0A 03 00 FF FF", Wide::Max),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    let cases = [
        ("0A 01 00", Huge::Zero),
        ("0A 04 00 FF FF FF", Huge::ThreeOctets),
        ("0A 04 01 00 00 00", Huge::FourOctets),
        ("0A 05 00 80 00 00 00", Huge::TopBit),
        ("0A 05 00 FF FF FF FF", Huge::Max),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    roundtrip(&hex("0A 01 01"), &LastTypeWins::One);
    assert_eq!(LastTypeWins::TAG, Tag::Enumerated);
}

#[test]
fn integer_type_uses_the_integer_tag() {
    assert_eq!(Version::TAG, Tag::Integer);
    assert_eq!(CrlReason::TAG, Tag::Enumerated);
    roundtrip(&hex("02 01 00"), &Version::V1);
    roundtrip(&hex("02 01 02"), &Version::V3);
    // Each type accepts only its own tag.
    rejects::<Version>(&hex("0A 01 02"), unexpected(Tag::Integer, Tag::Enumerated));
    rejects::<CrlReason>(&hex("02 01 01"), unexpected(Tag::Enumerated, Tag::Integer));
    // An unknown value is reported against the tag the type uses.
    rejects::<Version>(&hex("02 01 03"), UNKNOWN_INTEGER);
}

#[test]
fn unknown_and_malformed_values_are_rejected() {
    let cases: [(&str, ErrorKind); 7] = [
        ("0A 01 07", UNKNOWN_ENUMERATED),            // the unused CRLReason
        ("0A 01 0B", UNKNOWN_ENUMERATED),            // past the last one
        ("0A 02 00 FF", UNKNOWN_ENUMERATED),         // 255 fits `u8`: unknown, not an overflow
        ("0A 01 FF", ErrorKind::IntegerOverflow),    // -1: negative
        ("0A 02 00 01", ErrorKind::IntegerNonMinimal),
        ("0A 00", ErrorKind::IntegerNonMinimal),
        ("0A 01 01 00", ErrorKind::TrailingData { remaining: Length::new(1) }),
    ];
    for (der, kind) in &cases {
        rejects::<CrlReason>(&hex(der), *kind);
    }

    // Values beyond the representation overflow, whatever the enum knows.
    rejects::<Byte>(&hex("0A 02 01 00"), ErrorKind::IntegerOverflow); // 256
    rejects::<Byte>(&hex("0A 01 80"), ErrorKind::IntegerOverflow); // -128
    rejects::<Byte>(&hex("0A 01 00"), UNKNOWN_ENUMERATED);
    rejects::<Wide>(&hex("0A 03 01 00 00"), ErrorKind::IntegerOverflow); // 65536
    rejects::<Wide>(&hex("0A 02 7F FE"), UNKNOWN_ENUMERATED);
    rejects::<Huge>(&hex("0A 05 01 00 00 00 00"), ErrorKind::IntegerOverflow); // 2^32
    rejects::<Huge>(&hex("0A 05 00 FF FF FF FE"), UNKNOWN_ENUMERATED);
    rejects::<Huge>(&hex("0A 04 80 00 00 00"), ErrorKind::IntegerOverflow); // negative
    // Non-minimal forms of known values.
    rejects::<Byte>(&hex("0A 02 00 7F"), ErrorKind::IntegerNonMinimal);
    rejects::<Huge>(&hex("0A 02 00 00"), ErrorKind::IntegerNonMinimal);
}

#[test]
fn try_from_checks_the_integer() {
    assert_eq!(CrlReason::try_from(8u8).unwrap(), CrlReason::RemoveFromCrl);
    assert_eq!(CrlReason::try_from(7u8).unwrap_err().kind(), UNKNOWN_ENUMERATED);
    assert_eq!(Byte::try_from(255).unwrap(), Byte::Max);
    assert_eq!(Byte::try_from(254).unwrap_err().kind(), UNKNOWN_ENUMERATED);
    assert_eq!(Wide::try_from(0x8000).unwrap(), Wide::Top);
    assert_eq!(Huge::try_from(u32::MAX).unwrap(), Huge::Max);
    assert_eq!(Huge::try_from(u32::MAX - 1).unwrap_err().kind(), UNKNOWN_ENUMERATED);
    assert_eq!(Version::try_from(2).unwrap(), Version::V3);
    assert_eq!(Version::try_from(3).unwrap_err().kind(), UNKNOWN_INTEGER);
    // Every variant converts back from its own discriminant.
    for v in [Huge::Zero, Huge::ThreeOctets, Huge::FourOctets, Huge::TopBit, Huge::Max] {
        assert_eq!(Huge::try_from(v as u32).unwrap(), v);
    }
}

fn v1() -> Version {
    Version::V1
}

fn max_byte() -> Byte {
    Byte::Max
}

/// ENUMERATED and INTEGER enums as SEQUENCE fields: required, DEFAULT
/// (untagged, and IMPLICIT-tagged), OPTIONAL under an EXPLICIT tag, and
/// SEQUENCE OF.
#[derive(Sequence, Debug, PartialEq)]
struct Entry {
    #[asn1(default = "v1")]
    version: Version,
    reason: CrlReason,
    #[asn1(context_specific = "0", optional = "true")]
    wide: Option<Wide>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", default = "max_byte")]
    byte: Byte,
    history: Vec<CrlReason>,
}

/// `version [0] EXPLICIT Version DEFAULT v1`, as in an X.509 TBSCertificate.
#[derive(Sequence, Debug, PartialEq)]
struct Tbs {
    #[asn1(context_specific = "0", default = "v1")]
    version: Version,
    serial: u32,
}

#[test]
fn enums_as_sequence_fields() {
    let cases = [
        // Defaults left out, OPTIONAL absent, empty SEQUENCE OF: 3 + 2.
        (
            "30 05 | 0A 01 01 | 30 00",
            Entry { version: Version::V1, reason: CrlReason::KeyCompromise, wide: None, byte: Byte::Max, history: vec![] },
        ),
        // INTEGER 2 | ENUMERATED 8 | [0] { ENUMERATED 0x8000 } | [1] 0x80 |
        // SEQUENCE OF { 0, 6 }: 3 + 3 + 7 + 4 + 8 = 25.
        (
            "30 19 | 02 01 02 | 0A 01 08 | A0 05 0A 03 00 80 00 | 81 02 00 80 | 30 06 0A 01 00 0A 01 06",
            Entry {
                version: Version::V3,
                reason: CrlReason::RemoveFromCrl,
                wide: Some(Wide::Top),
                byte: Byte::High,
                history: vec![CrlReason::Unspecified, CrlReason::CertificateHold],
            },
        ),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }

    roundtrip(&hex("30 03 | 02 01 05"), &Tbs { version: Version::V1, serial: 5 });
    roundtrip(&hex("30 08 | A0 03 02 01 02 | 02 01 05"), &Tbs { version: Version::V3, serial: 5 });
    // v1 written out, which DER leaves out.
    rejects::<Tbs>(&hex("30 08 | A0 03 02 01 00 | 02 01 05"), ErrorKind::DefaultEncoded { tag: context(TagNumber::N0) });
    rejects::<Entry>(&hex("30 08 | 02 01 00 | 0A 01 01 | 30 00"), ErrorKind::DefaultEncoded { tag: Tag::Integer });

    // An unknown value inside a SEQUENCE fails there, at the element.
    let err = Entry::from_der(&hex("30 05 | 0A 01 07 | 30 00")).unwrap_err();
    assert_eq!(err.kind(), UNKNOWN_ENUMERATED);
    assert_eq!(err.position(), Some(Length::new(2)));
    // ENUMERATED where the [0] version belongs is no version: it is the
    // serial's place, and the serial is an INTEGER.
    rejects::<Tbs>(&hex("30 06 | 0A 01 02 | 02 01 05"), unexpected(Tag::Integer, Tag::Enumerated));
    // A tagged INTEGER enum with an unknown value.
    rejects::<Tbs>(&hex("30 08 | A0 03 02 01 09 | 02 01 05"), UNKNOWN_INTEGER);
    // Under a tag of the wrong number the DEFAULT is taken, and the tagged
    // element is left where the serial belongs.
    rejects::<Tbs>(&hex("30 08 | A1 03 02 01 02 | 02 01 05"), unexpected(Tag::Integer, context(TagNumber::N1)));
}

fn context(number: TagNumber) -> Tag {
    Tag::ContextSpecific { constructed: true, number }
}
