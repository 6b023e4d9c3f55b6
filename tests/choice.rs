//! `#[derive(Choice)]` end to end: derived CHOICE types decode DER written
//! out by hand (X.690 TLVs, lengths counted in the comments), pick the
//! alternative by its tag, and re-encode byte for byte; unknown tags and
//! faulty input fail with the runtime's error.

use std::fmt::Debug;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use tavrin::asn1::{DateTime, GeneralizedTime, OctetStringRef, UtcTime, Utf8StringRef};
use tavrin::{Choice, Decode, Encode, ErrorKind, Length, Tag, TagNumber, Tagged};
use tavrin_derive::{Choice, Sequence};

mod common;
use common::{hex, roundtrip, rejects};

/// The error of a CHOICE that has no alternative for `actual`.
fn no_alternative(actual: Tag) -> ErrorKind {
    ErrorKind::TagUnexpected { expected: None, actual }
}

fn context(number: TagNumber, constructed: bool) -> Tag {
    Tag::ContextSpecific { constructed, number }
}

// UTCTime 910506234540Z and GeneralizedTime 20500101000000Z (X.690 11.7,
// 11.8), tag and length included: 2 + 13 and 2 + 15 bytes.
const UTC: &str = "17 0D 39 31 30 35 30 36 32 33 34 35 34 30 5A";
const GENERALIZED: &str = "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A";

fn may_1991() -> DateTime {
    DateTime::new(1991, 5, 6, 23, 45, 40).unwrap()
}

fn new_year_2050() -> DateTime {
    DateTime::new(2050, 1, 1, 0, 0, 0).unwrap()
}

// ---------------------------------------------------------------------------
// Universal alternatives.

/// `Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }`
#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
enum Time {
    #[asn1(type = "UTCTime")]
    UtcTime(UtcTime),
    #[asn1(type = "GeneralizedTime")]
    GeneralTime(GeneralizedTime),
}

/// The same CHOICE over types that convert to and from the keyword's type
/// but are not DER types themselves.
#[derive(Choice, Debug, PartialEq)]
enum PlainTime {
    #[asn1(type = "UTCTime")]
    System(SystemTime),
    #[asn1(type = "GeneralizedTime")]
    Date(DateTime),
}

#[test]
fn universal_alternatives_by_type_keyword() {
    let utc = Time::UtcTime(UtcTime::new(may_1991()).unwrap());
    let general = Time::GeneralTime(GeneralizedTime::new(new_year_2050()).unwrap());
    roundtrip(&hex(UTC), &utc);
    roundtrip(&hex(GENERALIZED), &general);
    assert_eq!(utc.tag(), Tag::UtcTime);
    assert_eq!(general.tag(), Tag::GeneralizedTime);
    assert!(Time::can_decode(Tag::UtcTime) && Time::can_decode(Tag::GeneralizedTime));
    assert!(!Time::can_decode(Tag::Utf8String));

    let seconds = may_1991().unix_seconds() as u64;
    roundtrip(&hex(UTC), &PlainTime::System(UNIX_EPOCH + Duration::from_secs(seconds)));
    roundtrip(&hex(GENERALIZED), &PlainTime::Date(new_year_2050()));
    // 2050 does not fit a UTCTime: the conversion's error, not bad DER.
    let late = PlainTime::System(new_year_2050().to_system_time().unwrap());
    assert!(matches!(late.to_der().unwrap_err().kind(), ErrorKind::TimeInvalid { .. }));
}

#[test]
fn unknown_and_faulty_elements_are_rejected() {
    // An element of no alternative: the runtime's unexpected-tag error with
    // no expected tag, at the element.
    rejects::<Time>(&hex("04 01 00"), no_alternative(Tag::OctetString));
    rejects::<Time>(&hex("A0 02 05 00"), no_alternative(context(TagNumber::N0, true)));
    let e = Time::from_der(&hex("0C 00")).unwrap_err();
    assert_eq!(e.position(), Some(Length::ZERO));
    // Nothing to peek at.
    rejects::<Time>(&[], ErrorKind::Truncated);
    // The chosen alternative's own checks apply: 13 is not a month.
    rejects::<Time>(
        &hex("17 0D 39 31 31 33 30 36 32 33 34 35 34 30 5A"),
        ErrorKind::TimeInvalid { tag: Tag::UtcTime },
    );
    // A byte after the element.
    rejects::<Time>(&hex(&format!("{UTC} 00")), ErrorKind::TrailingData { remaining: Length::new(1) });
}

// ---------------------------------------------------------------------------
// Tags from the inner types (path form).

#[derive(Sequence, Clone, Debug, PartialEq)]
struct Pair {
    a: u8,
    b: bool,
}

#[derive(Choice, Debug, PartialEq)]
enum Value<'a> {
    Int(u8),
    Pair(Pair),
    Text(Utf8StringRef<'a>),
    Octets(OctetStringRef<'a>),
    Rooted(::tavrin::asn1::Null),
    /// A CHOICE of a single BIT STRING over plain bytes.
    #[asn1(type = "BIT STRING")]
    Bits(&'a [u8]),
}

#[test]
fn alternatives_tagged_by_their_types() {
    let cases: Vec<(&str, Value<'_>)> = vec![
        ("02 01 05", Value::Int(5)),
        // SEQUENCE { INTEGER 1, BOOLEAN TRUE }: 3 + 3.
        ("30 06 | 02 01 01 | 01 01 FF", Value::Pair(Pair { a: 1, b: true })),
        ("0C 02 68 69", Value::Text(Utf8StringRef::new("hi").unwrap())),
        ("04 03 01 02 03", Value::Octets(OctetStringRef::new(&[1, 2, 3]).unwrap())),
        ("05 00", Value::Rooted(tavrin::asn1::Null)),
        // BIT STRING: the initial octet (0 unused bits) and two bytes.
        ("03 03 00 AB CD", Value::Bits(&[0xAB, 0xCD])),
    ];
    for (der, value) in &cases {
        roundtrip(&hex(der), value);
    }
    assert_eq!(Value::Pair(Pair { a: 0, b: false }).tag(), Tag::Sequence);
    assert_eq!(Value::Bits(&[]).tag(), Tag::BitString);
    // An alternative's tag with a faulty body is that alternative's error.
    rejects::<Value<'_>>(&hex("02 02 00 05"), ErrorKind::IntegerNonMinimal);
    rejects::<Value<'_>>(&hex("01 01 FF"), no_alternative(Tag::Boolean));
}

#[test]
fn a_lifetime_carrying_choice_borrows_from_the_input() {
    let der = hex("0C 05 68 65 6C 6C 6F");
    let Value::Text(text) = Value::from_der(&der).unwrap() else { panic!("not text") };
    assert_eq!(text.as_str(), "hello");
    assert!(std::ptr::eq(text.as_bytes().as_ptr(), der[2..].as_ptr()), "the text is not copied");
}

// ---------------------------------------------------------------------------
// Context-specific alternatives.

#[derive(Choice, Debug, PartialEq)]
enum Context<'a> {
    #[asn1(context_specific = "0")]
    Explicit(u8),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    Implicit(u8),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", constructed = "true")]
    ImplicitPair(Pair),
    #[asn1(context_specific = "3")]
    ExplicitPair(Pair),
    #[asn1(context_specific = "4", type = "PrintableString")]
    Printable(String),
    #[asn1(context_specific = "5", tag_mode = "IMPLICIT", type = "IA5String")]
    Mail(&'a str),
    #[asn1(context_specific = "6")]
    Time(Time),
}

#[test]
fn context_specific_alternatives() {
    let cases: Vec<(String, Context<'_>, Tag)> = vec![
        // [0] EXPLICIT INTEGER 5: constructed, wrapping the whole INTEGER.
        ("A0 03 | 02 01 05".into(), Context::Explicit(5), context(TagNumber::N0, true)),
        // [1] IMPLICIT INTEGER 7: the INTEGER's tag replaced, primitive.
        ("81 01 07".into(), Context::Implicit(7), context(TagNumber::N1, false)),
        // [2] IMPLICIT SEQUENCE: constructed, the SEQUENCE's content only.
        ("A2 06 | 02 01 01 | 01 01 FF".into(), Context::ImplicitPair(Pair { a: 1, b: true }), context(TagNumber::N2, true)),
        // [3] EXPLICIT SEQUENCE: 2 + 6.
        (
            "A3 08 | 30 06 | 02 01 01 | 01 01 00".into(),
            Context::ExplicitPair(Pair { a: 1, b: false }),
            context(TagNumber::N3, true),
        ),
        // [4] EXPLICIT PrintableString "hi": written as a PrintableString,
        // not as the UTF8String that a `String` would be on its own.
        ("A4 04 | 13 02 68 69".into(), Context::Printable("hi".into()), context(TagNumber::N4, true)),
        // [5] IMPLICIT IA5String "a@b".
        ("85 03 61 40 62".into(), Context::Mail("a@b"), context(TagNumber::N5, false)),
        // [6] EXPLICIT Time: a CHOICE inside a CHOICE.
        (
            format!("A6 0F | {UTC}"),
            Context::Time(Time::UtcTime(UtcTime::new(may_1991()).unwrap())),
            context(TagNumber::N6, true),
        ),
    ];
    for (der, value, tag) in &cases {
        roundtrip(&hex(der), value);
        assert_eq!(value.tag(), *tag, "{value:?}");
        assert!(Context::can_decode(*tag));
    }
}

#[test]
fn context_specific_alternatives_reject_faulty_input() {
    let cases: [(&str, ErrorKind); 6] = [
        // [0] primitive: EXPLICIT tagging is always constructed.
        ("80 01 05", no_alternative(context(TagNumber::N0, false))),
        // [1] constructed where the IMPLICIT INTEGER is primitive.
        ("A1 03 | 02 01 07", no_alternative(context(TagNumber::N1, true))),
        // A number no alternative has.
        ("A7 03 | 02 01 05", no_alternative(context(TagNumber::N7, true))),
        // [0] EXPLICIT wrapping a BOOLEAN where the INTEGER belongs.
        ("A0 03 | 01 01 FF", ErrorKind::TagUnexpected { expected: Some(Tag::Integer), actual: Tag::Boolean }),
        // [4] wrapping a UTF8String where the PrintableString belongs.
        (
            "A4 04 | 0C 02 68 69",
            ErrorKind::TagUnexpected { expected: Some(Tag::PrintableString), actual: Tag::Utf8String },
        ),
        // [0] EXPLICIT with two elements inside.
        ("A0 06 | 02 01 05 | 02 01 06", ErrorKind::TrailingData { remaining: Length::new(3) }),
    ];
    for (der, kind) in cases {
        rejects::<Context<'_>>(&hex(der), kind);
    }
    // What the keyword's type cannot hold is not encoded: '@' is no
    // PrintableString character, '\u{e9}' no IA5String one.
    for value in [Context::Printable("a@b".into()), Context::Mail("caf\u{e9}")] {
        let kind = value.to_der().unwrap_err().kind();
        assert!(matches!(kind, ErrorKind::CharacterInvalid { .. }), "{value:?}: {kind:?}");
    }
}

/// IMPLICIT inherited from the enum, overridden on one alternative.
#[derive(Choice, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
enum Inherited {
    #[asn1(context_specific = "0")]
    A(bool),
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT")]
    B(bool),
    #[asn1(tag_mode = "EXPLICIT", type = "UTCTime")]
    C(UtcTime),
}

#[test]
fn tagging_mode_inherited_from_the_enum() {
    roundtrip(&hex("80 01 FF"), &Inherited::A(true));
    roundtrip(&hex("A1 03 | 01 01 00"), &Inherited::B(false));
    roundtrip(&hex(UTC), &Inherited::C(UtcTime::new(may_1991()).unwrap()));
}

// ---------------------------------------------------------------------------
// CHOICE values as SEQUENCE fields.

/// `Validity ::= SEQUENCE { notBefore Time, notAfter Time }`, with an
/// OPTIONAL CHOICE and a tagged OPTIONAL CHOICE after it.
#[derive(Sequence, Debug, PartialEq)]
struct Validity {
    not_before: Time,
    not_after: Time,
    #[asn1(optional = "true")]
    renewed: Option<Time>,
    #[asn1(context_specific = "0", optional = "true")]
    revoked: Option<Time>,
    serial: u8,
}

#[test]
fn choice_fields_of_a_sequence() {
    let utc = Time::UtcTime(UtcTime::new(may_1991()).unwrap());
    let general = Time::GeneralTime(GeneralizedTime::new(new_year_2050()).unwrap());
    let validity = |renewed, revoked| Validity { not_before: utc, not_after: general, renewed, revoked, serial: 9 };
    // 15 + 17 + 3 = 35 = 0x23 without the OPTIONAL ones.
    roundtrip(&hex(&format!("30 23 | {UTC} | {GENERALIZED} | 02 01 09")), &validity(None, None));
    // + 15 for `renewed`: 50 = 0x32.
    roundtrip(&hex(&format!("30 32 | {UTC} | {GENERALIZED} | {UTC} | 02 01 09")), &validity(Some(utc), None));
    // + 2 + 17 for `revoked` under [0]: 54 = 0x36.
    roundtrip(
        &hex(&format!("30 36 | {UTC} | {GENERALIZED} | A0 11 {GENERALIZED} | 02 01 09")),
        &validity(None, Some(general)),
    );
    roundtrip(
        &hex(&format!("30 45 | {UTC} | {GENERALIZED} | {GENERALIZED} | A0 0F {UTC} | 02 01 09")),
        &validity(Some(general), Some(utc)),
    );
    // A required CHOICE field whose element has no alternative: the CHOICE's
    // error at that element's offset (2 + 15).
    let e = Validity::from_der(&hex(&format!("30 15 | {UTC} | 02 01 09 | 02 01 09"))).unwrap_err();
    assert_eq!((e.kind(), e.position()), (no_alternative(Tag::Integer), Some(Length::new(17))));
}
