//! `#[derive(Sequence)]` end to end: derived types decode DER written out by
//! hand (X.690 TLVs, lengths counted in the comments) and re-encode it byte
//! for byte; faulty input fails with the runtime's error.

use std::fmt::Debug;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use tavrin::asn1::{DateTime, Null, ObjectIdentifier, SetOf, SetOfAsRead, UtcTime};
use tavrin::{Decode, Encode, EncodeValue, ErrorKind, Length, Tag, TagNumber, Tagged};
use tavrin_derive::Sequence;

mod common;
use common::{hex, roundtrip, rejects, unexpected};

fn context(number: TagNumber, constructed: bool) -> Tag {
    Tag::ContextSpecific { constructed, number }
}

// ---------------------------------------------------------------------------
// Plain fields, OPTIONAL and DEFAULT without tags.

#[derive(Sequence, Debug, PartialEq)]
struct Plain {
    a: u8,
    b: bool,
    c: i32,
}

#[derive(Sequence, Debug, PartialEq)]
struct Optionals<'a> {
    #[asn1(optional = "true")]
    flag: Option<bool>,
    name: Option<&'a str>,
    #[asn1(optional = "false")]
    count: u32,
}

fn two() -> u8 {
    2
}

#[derive(Sequence, Debug, PartialEq)]
struct Defaults {
    #[asn1(default = "two")]
    version: u8,
    #[asn1(default = "Default::default")]
    critical: bool,
    tail: Option<Null>,
}

#[test]
fn plain_optional_and_default_fields() {
    // INTEGER 5 | BOOLEAN TRUE | INTEGER -129 (two's complement FF 7F): 3 + 3 + 4.
    roundtrip(&hex("30 0A | 02 01 05 | 01 01 FF | 02 02 FF 7F"), &Plain { a: 5, b: true, c: -129 });

    let cases = [
        ("30 0A | 01 01 00 | 0C 02 61 62 | 02 01 00", Optionals { flag: Some(false), name: Some("ab"), count: 0 }),
        ("30 08 | 0C 02 61 62 | 02 02 01 00", Optionals { flag: None, name: Some("ab"), count: 256 }),
        ("30 06 | 01 01 FF | 02 01 7F", Optionals { flag: Some(true), name: None, count: 127 }),
        ("30 03 | 02 01 7F", Optionals { flag: None, name: None, count: 127 }),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }

    // Absent DEFAULTs take the default; a value equal to the default is not
    // encoded (X.690 11.5), any other value is.
    let cases = [
        ("30 00", Defaults { version: 2, critical: false, tail: None }),
        ("30 03 | 02 01 03", Defaults { version: 3, critical: false, tail: None }),
        ("30 03 | 01 01 FF", Defaults { version: 2, critical: true, tail: None }),
        ("30 08 | 02 01 00 | 01 01 FF | 05 00", Defaults { version: 0, critical: true, tail: Some(Null) }),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    // Both DEFAULTs absent, the OPTIONAL present. (An OPTIONAL INTEGER after
    // the DEFAULT INTEGER would be ambiguous, and does not compile.)
    roundtrip(&hex("30 02 | 05 00"), &Defaults { version: 2, critical: false, tail: Some(Null) });
    // Present and equal to the default: not DER, whatever the type.
    rejects::<Defaults>(&hex("30 03 | 02 01 02"), ErrorKind::DefaultEncoded { tag: Tag::Integer });
    rejects::<Defaults>(&hex("30 03 | 01 01 00"), ErrorKind::DefaultEncoded { tag: Tag::Boolean });
    roundtrip(&hex("30 03 | 02 01 09"), &Defaults { version: 9, critical: false, tail: None });
}

#[test]
fn plain_fields_reject_faulty_input() {
    let cases: [(&str, ErrorKind); 9] = [
        // BOOLEAN where INTEGER c belongs.
        ("30 09 | 02 01 05 | 01 01 FF | 01 01 00", unexpected(Tag::Integer, Tag::Boolean)),
        // The SEQUENCE ends before c: a missing field, the input being complete.
        ("30 06 | 02 01 05 | 01 01 FF", ErrorKind::Missing { expected: None }),
        // An element inside the SEQUENCE after the last field.
        ("30 0B | 02 01 05 | 01 01 FF | 02 01 01 | 05 00", ErrorKind::TrailingData { remaining: Length::new(2) }),
        // A byte after the SEQUENCE.
        ("30 09 | 02 01 05 | 01 01 FF | 02 01 01 | 00", ErrorKind::TrailingData { remaining: Length::new(1) }),
        // The SEQUENCE claims more content than the input holds.
        ("30 0A | 02 01 05 | 01 01 FF | 02 01", ErrorKind::LengthOverrun),
        // A field's length runs past the end of the SEQUENCE.
        ("30 08 | 02 01 05 | 01 01 FF | 02 02 01", ErrorKind::LengthOverrun),
        // Only a tag octet.
        ("30", ErrorKind::Truncated),
        // A SET is not this SEQUENCE.
        ("31 09 | 02 01 05 | 01 01 FF | 02 01 01", unexpected(Tag::Sequence, Tag::Set)),
        // A field's own content checks still apply: BOOLEAN 0x01 is not DER.
        ("30 09 | 02 01 05 | 01 01 01 | 02 01 01", ErrorKind::BooleanInvalid),
    ];
    for (der, kind) in cases {
        rejects::<Plain>(&hex(der), kind);
    }
    rejects::<Plain>(&[], ErrorKind::Truncated);
    // A required field after absent OPTIONAL ones is still required.
    rejects::<Optionals<'_>>(&hex("30 03 | 01 01 FF"), ErrorKind::Missing { expected: None });
    rejects::<Optionals<'_>>(&hex("30 07 | 0C 02 61 62 | 01 01 FF"), unexpected(Tag::Integer, Tag::Boolean));
    // An OPTIONAL field in the wrong place is an element nothing reads.
    rejects::<Optionals<'_>>(
        &hex("30 07 | 02 01 01 | 0C 02 61 62"),
        ErrorKind::TrailingData { remaining: Length::new(4) },
    );
}

// ---------------------------------------------------------------------------
// Context-specific fields.

fn seven() -> u8 {
    7
}

#[derive(Sequence, Debug, PartialEq)]
struct ContextTags {
    #[asn1(context_specific = "0")]
    a: u8,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    b: u8,
    #[asn1(context_specific = "2", optional = "true")]
    c: Option<bool>,
    #[asn1(context_specific = "3", tag_mode = "implicit", optional = "true")]
    d: Option<bool>,
    #[asn1(context_specific = "4", default = "seven")]
    e: u8,
    #[asn1(context_specific = "5", tag_mode = "IMPLICIT", default = "seven")]
    f: u8,
}

#[derive(Sequence, Debug, PartialEq)]
struct Point {
    x: i8,
    y: i8,
}

/// Tagging mode inherited from the struct, overridden on one field.
#[derive(Sequence, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
struct ImplicitTags<'a> {
    #[asn1(context_specific = "0")]
    a: u8,
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT")]
    b: u8,
    #[asn1(context_specific = "2", optional = "true")]
    c: Option<&'a str>,
    #[asn1(context_specific = "3", constructed = "true")]
    d: Point,
    #[asn1(context_specific = "4", optional = "true")]
    e: Option<Vec<Point>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct Extensible {
    #[asn1(context_specific = "0", extensible = "true")]
    a: u8,
    #[asn1(context_specific = "1", extensible = "true", optional = "true")]
    b: Option<u8>,
}

#[test]
fn context_specific_fields() {
    let cases = [
        // [0] EXPLICIT INTEGER 5 (A0 = context, constructed, 0) | [1] IMPLICIT INTEGER 6
        // | [2] EXPLICIT BOOLEAN TRUE | [3] IMPLICIT BOOLEAN FALSE | [4] EXPLICIT 8
        // | [5] IMPLICIT 9: 5 + 3 + 5 + 3 + 5 + 3 = 24.
        (
            "30 18 | A0 03 02 01 05 | 81 01 06 | A2 03 01 01 FF | 83 01 00 | A4 03 02 01 08 | 85 01 09",
            ContextTags { a: 5, b: 6, c: Some(true), d: Some(false), e: 8, f: 9 },
        ),
        ("30 08 | A0 03 02 01 05 | 81 01 06", ContextTags { a: 5, b: 6, c: None, d: None, e: 7, f: 7 }),
        (
            "30 0E | A0 03 02 01 05 | 81 01 06 | 83 01 FF | 85 01 00",
            ContextTags { a: 5, b: 6, c: None, d: Some(true), e: 7, f: 0 },
        ),
        (
            "30 0D | A0 03 02 01 05 | 81 01 06 | A4 03 02 01 00",
            ContextTags { a: 5, b: 6, c: None, d: None, e: 0, f: 7 },
        ),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }

    // [0] IMPLICIT 5 | [1] EXPLICIT 6 | [2] IMPLICIT UTF8String "hi" | [3] IMPLICIT
    // SEQUENCE (constructed: A3) | [4] IMPLICIT SEQUENCE OF: 3 + 5 + 4 + 8 + 10 = 30.
    let full = ImplicitTags {
        a: 5,
        b: 6,
        c: Some("hi"),
        d: Point { x: 1, y: 2 },
        e: Some(vec![Point { x: 0, y: 0 }]),
    };
    roundtrip(
        &hex("30 1E | 80 01 05 | A1 03 02 01 06 | 82 02 68 69 | A3 06 02 01 01 02 01 02 | A4 08 30 06 02 01 00 02 01 00"),
        &full,
    );
    let short = ImplicitTags { c: None, e: None, ..full };
    roundtrip(&hex("30 10 | 80 01 05 | A1 03 02 01 06 | A3 06 02 01 01 02 01 02"), &short);
    let empty_list = ImplicitTags { e: Some(vec![]), ..short };
    roundtrip(&hex("30 12 | 80 01 05 | A1 03 02 01 06 | A3 06 02 01 01 02 01 02 | A4 00"), &empty_list);

    roundtrip(&hex("30 05 | A0 03 02 01 05"), &Extensible { a: 5, b: None });
    roundtrip(&hex("30 0A | A0 03 02 01 05 | A1 03 02 01 06"), &Extensible { a: 5, b: Some(6) });
}

#[test]
fn context_specific_fields_reject_faulty_input() {
    let n0 = TagNumber::N0;
    let n1 = TagNumber::N1;
    let cases: [(&str, ErrorKind); 8] = [
        // Required IMPLICIT [1] missing at the end.
        ("30 05 | A0 03 02 01 05", ErrorKind::Missing { expected: Some(context(n1, false)) }),
        // Required EXPLICIT [0] missing: the next element is [2], which has another number.
        ("30 0D | A2 03 02 01 05 | 81 01 06 | A0 03 02 01 05", unexpected(context(n0, true), context(TagNumber::N2, true))),
        // [1] IMPLICIT INTEGER with the constructed bit set.
        ("30 08 | A0 03 02 01 05 | A1 01 06", unexpected(context(n1, false), context(n1, true))),
        // [0] EXPLICIT written as a primitive (IMPLICIT) element.
        ("30 06 | 80 01 05 | 81 01 06", unexpected(context(n0, true), context(n0, false))),
        // [0] EXPLICIT holding a BOOLEAN instead of an INTEGER.
        ("30 08 | A0 03 01 01 FF | 81 01 06", unexpected(Tag::Integer, Tag::Boolean)),
        // An explicit wrapper with bytes after its inner element.
        ("30 09 | A0 04 02 01 05 00 | 81 01 06", ErrorKind::TrailingData { remaining: Length::new(1) }),
        // Fields out of order: [3] before [2] leaves [2] unread.
        (
            "30 10 | A0 03 02 01 05 | 81 01 06 | 83 01 00 | A2 03 01 01 FF",
            ErrorKind::TrailingData { remaining: Length::new(5) },
        ),
        // An element after the last field.
        ("30 0A | A0 03 02 01 05 | 81 01 06 | 05 00", ErrorKind::TrailingData { remaining: Length::new(2) }),
    ];
    for (der, kind) in cases {
        rejects::<ContextTags>(&hex(der), kind);
    }

    let n3 = TagNumber::N3;
    let cases: [(&str, ErrorKind); 3] = [
        // Required [3] IMPLICIT SEQUENCE missing: the error names it constructed.
        ("30 08 | 80 01 05 | A1 03 02 01 06", ErrorKind::Missing { expected: Some(context(n3, true)) }),
        // [3] IMPLICIT SEQUENCE with a primitive tag.
        ("30 10 | 80 01 05 | A1 03 02 01 06 | 83 06 02 01 01 02 01 02", unexpected(context(n3, true), context(n3, false))),
        // [3] written EXPLICIT: its content is a SEQUENCE where Point's first INTEGER belongs.
        (
            "30 12 | 80 01 05 | A1 03 02 01 06 | A3 08 30 06 02 01 01 02 01 02",
            unexpected(Tag::Integer, Tag::Sequence),
        ),
    ];
    for (der, kind) in cases {
        rejects::<ImplicitTags<'_>>(&hex(der), kind);
    }

    let cases: [(&str, ErrorKind); 3] = [
        ("30 05 | A1 03 02 01 06", unexpected(context(n0, true), context(n1, true))),
        ("30 00", ErrorKind::Missing { expected: Some(context(n0, true)) }),
        // A field the definition does not know is refused, not dropped.
        ("30 0A | A0 03 02 01 05 | A2 03 02 01 07", ErrorKind::TrailingData { remaining: Length::new(5) }),
    ];
    for (der, kind) in cases {
        rejects::<Extensible>(&hex(der), kind);
    }
}

// ---------------------------------------------------------------------------
// The nine `type` keywords.

fn leap_noon() -> DateTime {
    DateTime::new(2024, 2, 29, 12, 0, 0).unwrap()
}

fn utc_end() -> UtcTime {
    UtcTime::new(DateTime::new(2049, 12, 31, 23, 59, 59).unwrap()).unwrap()
}

#[derive(Sequence, Debug, PartialEq)]
struct Strings<'a> {
    #[asn1(type = "BIT STRING")]
    bits: &'a [u8],
    #[asn1(type = "IA5String")]
    ia5: &'a str,
    #[asn1(type = "GeneralizedTime")]
    generalized: DateTime,
    #[asn1(type = "OCTET STRING")]
    octets: &'a [u8],
    #[asn1(type = "PrintableString")]
    printable: &'a str,
    #[asn1(type = "TeletexString")]
    teletex: &'a str,
    #[asn1(type = "VideotexString")]
    videotex: &'a [u8],
    #[asn1(type = "UTCTime")]
    utc: UtcTime,
    #[asn1(type = "UTF8String")]
    utf8: &'a str,
}

#[derive(Sequence, Debug, PartialEq)]
struct OptionalStrings<'a> {
    #[asn1(type = "BIT STRING", optional = "true")]
    bits: Option<&'a [u8]>,
    #[asn1(type = "IA5String", optional = "true")]
    ia5: Option<String>,
    #[asn1(type = "GeneralizedTime", optional = "true")]
    generalized: Option<SystemTime>,
    #[asn1(type = "OCTET STRING", optional = "true")]
    octets: Option<Vec<u8>>,
    #[asn1(type = "PrintableString", optional = "true")]
    printable: Option<&'a str>,
    #[asn1(type = "TeletexString", optional = "true")]
    teletex: Option<String>,
    #[asn1(type = "VideotexString", optional = "true")]
    videotex: Option<&'a [u8]>,
    #[asn1(type = "UTCTime", optional = "true")]
    utc: Option<DateTime>,
    #[asn1(type = "UTF8String", optional = "true")]
    utf8: Option<String>,
}

#[derive(Sequence, Debug, PartialEq)]
struct TaggedStrings<'a> {
    #[asn1(context_specific = "0", type = "OCTET STRING")]
    a: &'a [u8],
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "IA5String", optional = "true")]
    b: Option<&'a str>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", type = "UTCTime")]
    c: DateTime,
    #[asn1(context_specific = "3", type = "UTF8String", optional = "true")]
    d: Option<&'a str>,
}

/// The content of every field of `Strings`/`OptionalStrings` in one place:
/// 4 + 5 + 17 + 4 + 4 + 4 + 3 + 15 + 4 = 60 bytes.
fn all_strings_content() -> Vec<u8> {
    [
        &hex("03 02 00 A5")[..],            // BIT STRING, 0 unused bits, A5
        &hex("16 03 61 40 62"),             // IA5String "a@b"
        b"\x18\x0f20240229120000Z",         // GeneralizedTime
        &hex("04 02 01 02"),                // OCTET STRING 01 02
        &hex("13 02 41 31"),                // PrintableString "A1"
        &hex("14 02 48 69"),                // TeletexString "Hi"
        &hex("15 01 78"),                   // VideotexString "x"
        b"\x17\x0d491231235959Z",           // UTCTime
        &hex("0C 02 C3 A9"),                // UTF8String "é"
    ]
    .concat()
}

#[test]
fn type_keywords() {
    let der = [&hex("30 3C")[..], &all_strings_content()].concat();
    let value = Strings {
        bits: &[0xA5],
        ia5: "a@b",
        generalized: leap_noon(),
        octets: &[1, 2],
        printable: "A1",
        teletex: "Hi",
        videotex: b"x",
        utc: utc_end(),
        utf8: "é",
    };
    roundtrip(&der, &value);

    let noon = UNIX_EPOCH + Duration::from_secs(leap_noon().unix_seconds() as u64);
    let full = OptionalStrings {
        bits: Some(&[0xA5]),
        ia5: Some("a@b".into()),
        generalized: Some(noon),
        octets: Some(vec![1, 2]),
        printable: Some("A1"),
        teletex: Some("Hi".into()),
        videotex: Some(b"x"),
        utc: Some(utc_end().to_date_time()),
        utf8: Some("é".into()),
    };
    roundtrip(&der, &full);
    let none = OptionalStrings {
        bits: None,
        ia5: None,
        generalized: None,
        octets: None,
        printable: None,
        teletex: None,
        videotex: None,
        utc: None,
        utf8: None,
    };
    roundtrip(&hex("30 00"), &none);
    // Every other field present.
    let some = OptionalStrings { ia5: None, octets: None, teletex: None, utc: None, ..full };
    let der = [&hex("30 20 | 03 02 00 A5")[..], b"\x18\x0f20240229120000Z", &hex("13 02 41 31 | 15 01 78 | 0C 02 C3 A9")]
        .concat();
    roundtrip(&der, &some);

    // [0] EXPLICIT OCTET STRING | [1] IMPLICIT IA5String | [2] IMPLICIT UTCTime
    // | [3] EXPLICIT UTF8String: 6 + 4 + 15 + 6 = 31.
    let tagged = TaggedStrings { a: &[1, 2], b: Some("hi"), c: utc_end().to_date_time(), d: Some("ok") };
    let der = [&hex("30 1F | A0 04 04 02 01 02 | 81 02 68 69")[..], b"\x82\x0d491231235959Z", &hex("A3 04 0C 02 6F 6B")]
        .concat();
    roundtrip(&der, &tagged);
    let der = [&hex("30 15 | A0 04 04 02 01 02")[..], b"\x82\x0d491231235959Z"].concat();
    roundtrip(&der, &TaggedStrings { b: None, d: None, ..tagged });
}

#[test]
fn type_keywords_reject_faulty_content() {
    let base = all_strings_content();
    // Replaces `from` (found once in the content) by `to`, keeping the length.
    let with = |from: &[u8], to: &[u8]| {
        assert_eq!(from.len(), to.len());
        let at = base.windows(from.len()).position(|w| w == from).unwrap();
        let mut content = base.clone();
        content[at..at + from.len()].copy_from_slice(to);
        [&hex("30 3C")[..], &content].concat()
    };
    let cases: [(Vec<u8>, ErrorKind); 7] = [
        (with(&hex("03 02 00 A5"), &hex("03 02 01 A5")), ErrorKind::BitStringInvalid),
        (with(b"a@b", b"a\x80b"), ErrorKind::CharacterInvalid { tag: Tag::Ia5String }),
        (with(b"A1", b"A*"), ErrorKind::CharacterInvalid { tag: Tag::PrintableString }),
        (with(b"20240229", b"20230229"), ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }),
        (with(b"491231", b"491331"), ErrorKind::TimeInvalid { tag: Tag::UtcTime }),
        (with(&hex("0C 02 C3 A9"), &hex("0C 02 C3 28")), ErrorKind::Utf8Invalid),
        // An OCTET STRING where the IA5String belongs.
        (with(&hex("16 03 61 40 62"), &hex("04 03 61 40 62")), unexpected(Tag::Ia5String, Tag::OctetString)),
    ];
    for (der, kind) in &cases {
        rejects::<Strings<'_>>(der, *kind);
    }
    // Content that decodes but does not convert to the field's Rust type:
    // a TeletexString that is not ASCII has no `&str`, a BIT STRING with
    // unused bits no `&[u8]`.
    rejects::<Strings<'_>>(&with(&hex("14 02 48 69"), &hex("14 02 48 E9")), ErrorKind::CharacterInvalid {
        tag: Tag::TeletexString,
    });
    rejects::<Strings<'_>>(&with(&hex("03 02 00 A5"), &hex("03 02 04 A0")), ErrorKind::BitStringInvalid);
    // Encoding refuses text outside the repertoire instead of writing it.
    let bad = Strings {
        bits: &[],
        ia5: "é",
        generalized: leap_noon(),
        octets: &[],
        printable: "",
        teletex: "",
        videotex: b"",
        utc: utc_end(),
        utf8: "",
    };
    assert_eq!(bad.to_der().unwrap_err().kind(), ErrorKind::CharacterInvalid { tag: Tag::Ia5String });
}

// ---------------------------------------------------------------------------
// Nested SEQUENCEs, SEQUENCE OF and SET OF, DEFAULT on non-Copy types.

#[derive(Sequence, Debug, PartialEq)]
struct Polygon {
    id: u8,
    corners: Vec<Point>,
    marks: SetOf<Point>,
    centre: Point,
}

fn origin() -> Point {
    Point { x: 0, y: 0 }
}

fn no_sides() -> Vec<u8> {
    Vec::new()
}

#[derive(Sequence, Debug, PartialEq)]
struct Shape {
    #[asn1(default = "origin")]
    at: Point,
    #[asn1(context_specific = "0", default = "no_sides")]
    sides: Vec<u8>,
    id: u8,
}

const P256: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.10045.3.1.7");

fn p256() -> ObjectIdentifier {
    P256
}

/// A DEFAULT that is a constant OID.
#[derive(Sequence, Debug, PartialEq)]
struct Curve {
    #[asn1(default = "p256")]
    named: ObjectIdentifier,
    bits: u16,
}

#[test]
fn a_constant_oid_as_default() {
    roundtrip(&hex("30 04 | 02 02 01 00"), &Curve { named: P256, bits: 256 });
    let p384 = ObjectIdentifier::from_dotted("1.3.132.0.34");
    roundtrip(&hex("30 0B | 06 05 2B 81 04 00 22 | 02 02 01 80"), &Curve { named: p384, bits: 384 });
    // The default written out is not DER.
    rejects::<Curve>(&hex("30 0E | 06 08 2A 86 48 CE 3D 03 01 07 | 02 02 01 00"), ErrorKind::DefaultEncoded { tag: Tag::ObjectIdentifier });
}

/// The shape of a CMS SignedData's certificates: an IMPLICIT SET OF that
/// writers leave in the order they were given.
#[derive(Sequence, Debug, PartialEq)]
struct Bundle {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    certificates: Option<SetOfAsRead<Point>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    strict: SetOf<u8>,
    id: u8,
}

#[test]
fn set_of_as_read_keeps_its_order_behind_implicit_tags() {
    let point = |x, y| Point { x, y };
    // [0] holds (2, 0) before (1, 5), out of DER order; [1] is in order.
    let der = hex(
        "30 1D | A0 10 30 06 02 01 02 02 01 00 30 06 02 01 01 02 01 05
         | A1 06 02 01 01 02 01 02 | 02 01 09",
    );
    let bundle = Bundle {
        certificates: Some(SetOfAsRead::new(vec![point(2, 0), point(1, 5)])),
        strict: SetOf::new(vec![2, 1]).unwrap(),
        id: 9,
    };
    roundtrip(&der, &bundle);
    let empty = Bundle { certificates: None, strict: SetOf::default(), id: 0 };
    roundtrip(&hex("30 05 | A1 00 | 02 01 00"), &empty);
    // The strict set beside it still refuses the same disorder.
    let unordered = hex(
        "30 1D | A0 10 30 06 02 01 02 02 01 00 30 06 02 01 01 02 01 05
         | A1 06 02 01 02 02 01 01 | 02 01 09",
    );
    rejects::<Bundle>(&unordered, ErrorKind::SetOrdering);
}

#[test]
fn nested_sequences_and_collections() {
    let point = |x, y| Point { x, y };
    // SET OF in DER order: 30 06 02 01 01 .. sorts before 30 06 02 01 02 ..
    let polygon = Polygon {
        id: 1,
        corners: vec![point(1, 2), point(3, 4)],
        marks: SetOf::new(vec![point(2, 0), point(1, 5)]).unwrap(),
        centre: point(0, -1),
    };
    // 3 + 18 + 18 + 8 = 47.
    let der = hex(
        "30 2F | 02 01 01
         | 30 10 30 06 02 01 01 02 01 02 30 06 02 01 03 02 01 04
         | 31 10 30 06 02 01 01 02 01 05 30 06 02 01 02 02 01 00
         | 30 06 02 01 00 02 01 FF",
    );
    roundtrip(&der, &polygon);
    let empty = Polygon { id: 0, corners: vec![], marks: SetOf::default(), centre: point(0, 0) };
    roundtrip(&hex("30 0F | 02 01 00 | 30 00 | 31 00 | 30 06 02 01 00 02 01 00"), &empty);

    // SET OF elements out of order.
    let unordered = hex(
        "30 1F | 02 01 01 | 30 00
         | 31 10 30 06 02 01 02 02 01 00 30 06 02 01 01 02 01 05
         | 30 06 02 01 00 02 01 FF",
    );
    rejects::<Polygon>(&unordered, ErrorKind::SetOrdering);
    // A SEQUENCE OF element that is not a Point.
    rejects::<Polygon>(
        &hex("30 12 | 02 01 01 | 30 03 02 01 01 | 31 00 | 30 06 02 01 00 02 01 FF"),
        unexpected(Tag::Sequence, Tag::Integer),
    );
    // A nested SEQUENCE with an extra element inside.
    rejects::<Polygon>(
        &hex("30 11 | 02 01 01 | 30 00 | 31 00 | 30 08 02 01 00 02 01 FF 05 00"),
        ErrorKind::TrailingData { remaining: Length::new(2) },
    );
    // A nested SEQUENCE cut short.
    rejects::<Polygon>(&hex("30 0C | 02 01 01 | 30 00 | 31 00 | 30 03 02 01 00"), ErrorKind::Missing { expected: None });

    let cases = [
        ("30 03 | 02 01 01", Shape { at: origin(), sides: vec![], id: 1 }),
        // Point (1, -1) | [0] EXPLICIT SEQUENCE OF INTEGER {3, 4} | INTEGER 1: 8 + 10 + 3.
        (
            "30 15 | 30 06 02 01 01 02 01 FF | A0 08 30 06 02 01 03 02 01 04 | 02 01 01",
            Shape { at: point(1, -1), sides: vec![3, 4], id: 1 },
        ),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    // A component equal to its default is left out in DER (X.690 11.5): the
    // explicit empty list, or the origin point, would not re-encode as read.
    let sides = ErrorKind::DefaultEncoded { tag: Tag::ContextSpecific { constructed: true, number: TagNumber::N0 } };
    rejects::<Shape>(&hex("30 07 | A0 02 30 00 | 02 01 01"), sides);
    rejects::<Shape>(&hex("30 0B | 30 06 02 01 00 02 01 00 | 02 01 01"), ErrorKind::DefaultEncoded { tag: Tag::Sequence });
    // Reported where the component starts.
    for (der, at) in [("30 0B | 30 06 02 01 00 02 01 00 | 02 01 01", 2), ("30 0F | 30 06 02 01 01 02 01 FF | A0 02 30 00 | 02 01 01", 10)] {
        let err = Shape::from_der(&hex(der)).unwrap_err();
        assert_eq!(err.position(), Some(Length::new(at)), "{der}: {err}");
    }
}

// ---------------------------------------------------------------------------
// Generics and field-less structs.

#[derive(Sequence, Debug, PartialEq)]
struct TwoLifetimes<'a, 'b>
where
    'a: 'b,
{
    name: &'a str,
    data: &'b [u8],
}

#[derive(Sequence, Debug, PartialEq)]
struct Boxed<T>
where
    T: for<'x> Decode<'x> + Encode,
{
    inner: T,
}

#[derive(Sequence, Debug, PartialEq)]
struct Labelled<'a, T: Decode<'a> + EncodeValue + Tagged> {
    label: &'a str,
    #[asn1(context_specific = "0", optional = "true")]
    value: Option<T>,
}

#[derive(Sequence, Debug, PartialEq)]
struct ConstGeneric<const N: usize> {
    value: u8,
}

#[derive(Sequence, Debug, PartialEq)]
struct Unit;

#[derive(Sequence, Debug, PartialEq)]
struct EmptyBraces {}

#[derive(Sequence, Debug, PartialEq)]
struct EmptyTuple();

#[test]
fn generic_and_empty_structs() {
    roundtrip(&hex("30 07 | 0C 02 68 69 | 04 01 FF"), &TwoLifetimes { name: "hi", data: &[0xFF] });
    roundtrip(&hex("30 03 | 01 01 FF"), &Boxed { inner: true });
    roundtrip(
        &hex("30 0A | 30 08 30 06 02 01 01 02 01 02"),
        &Boxed { inner: Boxed { inner: Point { x: 1, y: 2 } } },
    );
    roundtrip(&hex("30 09 | 0C 02 68 69 | A0 03 02 01 05"), &Labelled { label: "hi", value: Some(5u16) });
    roundtrip(&hex("30 04 | 0C 02 68 69"), &Labelled::<'_, Point> { label: "hi", value: None });
    roundtrip(&hex("30 03 | 02 01 04"), &ConstGeneric::<4> { value: 4 });

    roundtrip(&hex("30 00"), &Unit);
    roundtrip(&hex("30 00"), &EmptyBraces {});
    roundtrip(&hex("30 00"), &EmptyTuple());
    rejects::<Unit>(&hex("30 03 | 02 01 00"), ErrorKind::TrailingData { remaining: Length::new(3) });
    rejects::<EmptyBraces>(&hex("31 00"), unexpected(Tag::Sequence, Tag::Set));
    // Field-less structs nest like any other SEQUENCE.
    roundtrip(&hex("30 02 | 30 00"), &Boxed { inner: Unit });
}

#[derive(Sequence, Debug, PartialEq)]
struct ByteStrings<'a> {
    #[asn1(type = "TeletexString")]
    teletex: &'a [u8],
    #[asn1(type = "VideotexString", optional = "true")]
    videotex: Option<&'a [u8]>,
}

/// TeletexString and VideotexString content is any octets, and a `&[u8]`
/// field takes it as it is; what decoded must encode back.
#[test]
fn byte_string_types_reencode_any_octets() {
    roundtrip(&hex("30 06 | 14 01 E9 | 15 01 80"), &ByteStrings { teletex: &[0xE9], videotex: Some(&[0x80]) });
}
