//! Tags of every class: fields and alternatives with `application`,
//! `private` and `context_specific` keys, and types that carry a tag of their
//! own, against DER written out by hand (identifier octets: class bits,
//! constructed bit, then the number in the octet or, from 31 on, in base 128
//! after number bits 11111).

use tavrin::asn1::{Explicit, Implicit, Null, OctetStringRef, SetOf, APPLICATION, UNIVERSAL};
use tavrin::{Choice, Class, Decode, ErrorKind, FixedTag, Tag, TagNumber, Tagged};
use tavrin_derive::{Choice, Sequence, ValueOrd};

mod common;
use common::{hex, rejects, roundtrip};

fn five() -> u8 {
    5
}

/// One field of each form: EXPLICIT and IMPLICIT, primitive and constructed,
/// OPTIONAL and DEFAULT, with a keyword, and numbers that take one to six
/// identifier octets.
#[derive(Sequence, ValueOrd, Debug, PartialEq)]
struct Forms {
    #[asn1(application = "0")]
    explicit: u8,
    #[asn1(private = "30", tag_mode = "IMPLICIT")]
    implicit: u8,
    #[asn1(application = "31", tag_mode = "IMPLICIT")]
    implicit_constructed: Vec<u8>,
    #[asn1(private = "127", optional = "true")]
    optional: Option<bool>,
    #[asn1(application = "128", tag_mode = "IMPLICIT", default = "five")]
    default: u8,
    #[asn1(private = "16383", tag_mode = "IMPLICIT", type = "UTF8String")]
    typed: String,
    #[asn1(application = "16384")]
    large: bool,
    #[asn1(private = "4294967295", tag_mode = "IMPLICIT", optional = "true")]
    largest: Option<u32>,
}

const FORMS_FIELDS: [&str; 8] = [
    "60 03 02 01 05",             // [APPLICATION 0] EXPLICIT INTEGER 5
    "DE 01 07",                   // [PRIVATE 30] IMPLICIT INTEGER 7
    "7F 1F 03 02 01 01",          // [APPLICATION 31] IMPLICIT SEQUENCE OF INTEGER {1}: constructed
    "FF 7F 03 01 01 FF",          // [PRIVATE 127] EXPLICIT BOOLEAN TRUE
    "5F 81 00 01 09",             // [APPLICATION 128] IMPLICIT INTEGER 9
    "DF FF 7F 02 68 69",          // [PRIVATE 16383] IMPLICIT UTF8String "hi"
    "7F 81 80 00 03 01 01 00",    // [APPLICATION 16384] EXPLICIT BOOLEAN FALSE
    "DF 8F FF FF FF 7F 01 01",    // [PRIVATE 4294967295] IMPLICIT INTEGER 1
];

fn forms(all: bool) -> Forms {
    Forms {
        explicit: 5,
        implicit: 7,
        implicit_constructed: vec![1],
        optional: all.then_some(true),
        default: if all { 9 } else { 5 },
        typed: "hi".into(),
        large: false,
        largest: all.then_some(1),
    }
}

#[test]
fn field_forms_of_every_class() {
    let f = FORMS_FIELDS;
    roundtrip(&hex(&format!("30 2F {}", f.join(" "))), &forms(true));
    // OPTIONAL and DEFAULT fields left out.
    roundtrip(&hex(&format!("30 1C {} {} {} {} {}", f[0], f[1], f[2], f[5], f[6])), &forms(false));
    // A DEFAULT value written out is not DER; a missing required field is an error.
    let written_default = format!("30 1C {} {} {} 5F 81 00 01 05 {} {}", f[0], f[1], f[2], f[5], f[6]);
    assert!(Forms::from_der(&hex(&written_default)).is_err());
    let missing = format!("30 14 {} {} {} {}", f[0], f[1], f[2], f[5]);
    let tag = Tag::Application { constructed: true, number: TagNumber::new(16384) };
    rejects::<Forms>(&hex(&missing), ErrorKind::Missing { expected: Some(tag) });
    // The right number in another class is not the field.
    let other_class = format!("30 1C A0 03 02 01 05 {} {} {} {}", f[1], f[2], f[5], f[6]);
    assert!(Forms::from_der(&hex(&other_class)).is_err());
    // ValueOrd over such fields compares as their encodings do.
    use tavrin::ValueOrd;
    assert_eq!(forms(false).value_cmp(&forms(true)).unwrap(), core::cmp::Ordering::Less);
}

/// `[APPLICATION 0] IMPLICIT SEQUENCE`, as LDAP's BindRequest (simple
/// authentication only).
#[derive(Sequence, Debug, PartialEq, Eq, Clone)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
struct Bind<'a> {
    version: u8,
    name: OctetStringRef<'a>,
    #[asn1(context_specific = "0")]
    simple: OctetStringRef<'a>,
}

/// `[APPLICATION 1] SEQUENCE` (EXPLICIT), as Kerberos' Ticket with its first
/// two fields; Realm is a GeneralString (universal 27), which the runtime
/// has no type of its own for.
#[derive(Sequence, Debug, PartialEq, Eq)]
#[asn1(application = "1")]
struct Ticket<'a> {
    #[asn1(context_specific = "0")]
    tkt_vno: u8,
    #[asn1(context_specific = "1")]
    realm: Implicit<UNIVERSAL, 27, OctetStringRef<'a>>,
}

/// A CHOICE whose alternatives are told apart by their types' own tags.
#[derive(Choice, Debug, PartialEq, Eq)]
enum Op<'a> {
    Bind(Bind<'a>),
    Ticket(Ticket<'a>),
    #[asn1(application = "2", tag_mode = "IMPLICIT")]
    Unbind(Null),
}

/// A CHOICE with a tag of its own, always EXPLICIT, whose alternatives keep
/// their own modes.
#[derive(Choice, Debug, PartialEq, Eq)]
#[asn1(private = "5", tag_mode = "IMPLICIT")]
enum Tagged5 {
    #[asn1(context_specific = "0")]
    Small(u8),
    #[asn1(application = "200", tag_mode = "EXPLICIT")]
    Large(u8),
}

/// The type-level tags where the types are used.
#[derive(Sequence, Debug, PartialEq)]
struct Holder<'a> {
    bind: Bind<'a>,
    ticket: Option<Ticket<'a>>,
    choice: Tagged5,
    op: Op<'a>,
    binds: SetOf<Bind<'a>>,
}

const BIND: &str = "60 0A 02 01 03 | 04 02 63 6E | 80 01 70"; // version 3, name "cn", simple "p"
const TICKET: &str = "61 0C 30 0A A0 03 02 01 05 | A1 03 1B 01 52"; // vno 5, realm "R"

fn bind() -> Bind<'static> {
    Bind { version: 3, name: OctetStringRef::new(b"cn").unwrap(), simple: OctetStringRef::new(b"p").unwrap() }
}

fn ticket() -> Ticket<'static> {
    Ticket { tkt_vno: 5, realm: Implicit(OctetStringRef::new(b"R").unwrap()) }
}

#[test]
fn own_tags_at_top_level() {
    roundtrip(&hex(BIND), &bind());
    roundtrip(&hex(TICKET), &ticket());
    assert_eq!(Bind::TAG, Tag::Application { constructed: true, number: TagNumber::N0 });
    assert_eq!(Ticket::TAG, Tag::Application { constructed: true, number: TagNumber::N1 });
    // Untagged, or with the other form, they are not these types.
    assert!(Bind::from_der(&hex("30 0A 02 01 03 04 02 63 6E 80 01 70")).is_err());
    assert!(Ticket::from_der(&hex("61 0A A0 03 02 01 05 A1 03 1B 01 52")).is_err());
    assert!(Ticket::from_der(&hex("41 0C 30 0A A0 03 02 01 05 A1 03 1B 01 52")).is_err());
    // The inner SEQUENCE must fill the tagged element.
    assert!(Ticket::from_der(&hex("61 0E 30 0A A0 03 02 01 05 A1 03 1B 01 52 05 00")).is_err());
}

#[test]
fn tagged_choice() {
    // [PRIVATE 5] { [0] IMPLICIT INTEGER 7 }; [PRIVATE 5] { [APPLICATION 200] EXPLICIT INTEGER 9 }
    roundtrip(&hex("E5 03 80 01 07"), &Tagged5::Small(7));
    roundtrip(&hex("E5 07 7F 81 48 03 02 01 09"), &Tagged5::Large(9));
    assert_eq!(Tagged5::TAG, Tag::Private { constructed: true, number: TagNumber::N5 });
    assert_eq!(Tagged5::Small(1).tag(), Tagged5::TAG);
    assert!(Tagged5::can_decode(Tagged5::TAG));
    assert!(!Tagged5::can_decode(Tag::ContextSpecific { constructed: true, number: TagNumber::N0 }));
    // Without its tag, or with an alternative it does not have.
    assert!(Tagged5::from_der(&hex("80 01 07")).is_err());
    rejects::<Tagged5>(
        &hex("E5 03 01 01 FF"),
        ErrorKind::TagUnexpected { expected: None, actual: Tag::Boolean },
    );
}

#[test]
fn own_tags_as_fields_options_alternatives_and_elements() {
    let der = hex(&format!(
        "30 3B {BIND} | {TICKET} | E5 03 80 01 07 | 42 00 | 31 18 {BIND} {}",
        "60 0A 02 01 04 04 02 63 6E 80 01 70"
    ));
    let mut second = bind();
    second.version = 4;
    let holder = Holder {
        bind: bind(),
        ticket: Some(ticket()),
        choice: Tagged5::Small(7),
        op: Op::Unbind(Null),
        binds: SetOf::try_from(vec![second.clone(), bind()]).unwrap(),
    };
    roundtrip(&der, &holder);
    // The OPTIONAL ticket left out; the CHOICE picks each type by its tag.
    let without = hex(&format!("30 21 {BIND} | E5 03 80 01 07 | {TICKET} | 31 00"));
    let holder = Holder { ticket: None, op: Op::Ticket(ticket()), binds: SetOf::default(), ..holder };
    roundtrip(&without, &holder);
    roundtrip(&hex(BIND), &Op::Bind(bind()));
    assert!(Op::can_decode(Bind::TAG) && Op::can_decode(Ticket::TAG) && !Op::can_decode(Tag::Sequence));
}

/// One derived type tagged at each use: `AS-REQ ::= [APPLICATION 10] KDC-REQ`
/// and `TGS-REQ ::= [APPLICATION 12] KDC-REQ`.
#[derive(Sequence, Debug, PartialEq)]
struct KdcReq {
    #[asn1(context_specific = "1")]
    pvno: u8,
}

type AsReq = Explicit<APPLICATION, 10, KdcReq>;
type TgsReq = Explicit<APPLICATION, 12, KdcReq>;

#[derive(Choice, Debug, PartialEq)]
enum KdcRequest {
    As(AsReq),
    Tgs(TgsReq),
}

#[test]
fn one_type_under_the_tag_of_each_use() {
    let req = KdcReq { pvno: 5 };
    roundtrip(&hex("6A 07 30 05 A1 03 02 01 05"), &Explicit::<APPLICATION, 10, _>(KdcReq { pvno: 5 }));
    roundtrip(&hex("6C 07 30 05 A1 03 02 01 05"), &KdcRequest::Tgs(Explicit(req)));
    assert!(AsReq::from_der(&hex("6C 07 30 05 A1 03 02 01 05")).is_err());
    // IMPLICIT over a derived SEQUENCE keeps it constructed.
    roundtrip(&hex("7F 81 00 05 A1 03 02 01 05"), &Implicit::<APPLICATION, 128, _>(KdcReq { pvno: 5 }));
    assert_eq!(Class::Application.tag(true, TagNumber::new(10)), AsReq::TAG);
}
