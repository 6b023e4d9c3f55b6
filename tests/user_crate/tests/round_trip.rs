//! Each item round-trips: the value encodes to hand-checked bytes, and the
//! bytes decode to the value.

use core::fmt::Debug;

use tavrin::asn1::{AnyRef, Null, ObjectIdentifier, OctetStringRef, Utf8StringRef};
use tavrin::{Decode, Encode, ErrorKind, Tag, TagNumber, ValueOrd};
use tavrin_derive_user::generic::{Bounded, Either, Never, Wrap};
use tavrin_derive_user::macros::{Named, Text};
use tavrin_derive_user::names::{Locals, PathLocals, Pick, Record, Shadowing};
use tavrin_derive_user::owned::{Contact, Label, Owned};
use tavrin_derive_user::tags::{Ticket, Value};
use tavrin_derive_user::pkix::{AlgorithmIdentifier, Extension, GeneralName, RsassaPssParams, TbsHead, Version};

fn round_trip<'a, T: Decode<'a> + Encode + PartialEq + Debug>(value: &T, der: &'a [u8]) {
    assert_eq!(value.to_der().unwrap(), der, "{value:?}");
    assert_eq!(&T::from_der(der).unwrap(), value, "{der:02x?}");
}

fn kind<'a, T: Decode<'a> + Debug>(der: &'a [u8]) -> ErrorKind {
    T::from_der(der).unwrap_err().kind()
}

fn oid(dotted: &str) -> ObjectIdentifier {
    ObjectIdentifier::new(dotted).unwrap()
}

const NULL: &[u8] = &[];

fn sha256() -> AlgorithmIdentifier<'static> {
    AlgorithmIdentifier { algorithm: oid("2.16.840.1.101.3.4.2.1"), parameters: Some(AnyRef::new(Tag::Null, NULL).unwrap()) }
}

#[test]
fn rsassa_pss_params() {
    // Every component at its default: an empty SEQUENCE.
    let defaults = RsassaPssParams::from_der(&[0x30, 0x00]).unwrap();
    assert_eq!(defaults.hash_algorithm.algorithm, oid("1.3.14.3.2.26"));
    assert_eq!(defaults.mask_gen_algorithm.algorithm, oid("1.2.840.113549.1.1.8"));
    assert_eq!((defaults.salt_length, defaults.trailer_field), (20, 1));
    round_trip(&defaults, &[0x30, 0x00]);

    // SHA-256 with MGF1-SHA-256 and a 32-byte salt, as openssl writes it.
    #[rustfmt::skip]
    let der = [
        0x30, 0x34,
        0xa0, 0x0f, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00,
        0xa1, 0x1c, 0x30, 0x1a, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x08,
                    0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00,
        0xa2, 0x03, 0x02, 0x01, 0x20,
    ];
    let sha256_der = sha256().to_der().unwrap();
    let mgf1 = AlgorithmIdentifier {
        algorithm: oid("1.2.840.113549.1.1.8"),
        parameters: Some(AnyRef::new(Tag::Sequence, &sha256_der[2..]).unwrap()),
    };
    let params = RsassaPssParams { hash_algorithm: sha256(), mask_gen_algorithm: mgf1, salt_length: 32, trailer_field: 1 };
    round_trip(&params, &der);
}

#[test]
fn explicitly_encoded_defaults_are_rejected() {
    let default_encoded = |number| ErrorKind::DefaultEncoded { tag: Tag::ContextSpecific { constructed: true, number } };
    // `hashAlgorithm [0]` holding sha1 itself.
    #[rustfmt::skip]
    let sha1 = [0x30, 0x0d, 0xa0, 0x0b, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00];
    assert_eq!(kind::<RsassaPssParams<'_>>(&sha1), default_encoded(TagNumber::N0));
    // `saltLength [2]` holding 20.
    assert_eq!(kind::<RsassaPssParams<'_>>(&[0x30, 0x05, 0xa2, 0x03, 0x02, 0x01, 0x14]), default_encoded(TagNumber::N2));
    // `version [0] EXPLICIT Version DEFAULT v1` holding v1.
    let v1 = [0x30, 0x08, 0xa0, 0x03, 0x02, 0x01, 0x00, 0x02, 0x01, 0x05];
    assert_eq!(kind::<TbsHead<'_>>(&v1), default_encoded(TagNumber::N0));
    // `critical BOOLEAN DEFAULT FALSE` holding FALSE.
    #[rustfmt::skip]
    let not_critical = [0x30, 0x0c, 0x06, 0x03, 0x55, 0x1d, 0x13, 0x01, 0x01, 0x00, 0x04, 0x02, 0x30, 0x00];
    assert_eq!(kind::<Extension<'_>>(&not_critical), ErrorKind::DefaultEncoded { tag: Tag::Boolean });
}

#[test]
fn extension_and_version() {
    // basicConstraints, critical, cA TRUE.
    #[rustfmt::skip]
    let critical = [0x30, 0x0f, 0x06, 0x03, 0x55, 0x1d, 0x13, 0x01, 0x01, 0xff, 0x04, 0x05, 0x30, 0x03, 0x01, 0x01, 0xff];
    let value = [0x30, 0x03, 0x01, 0x01, 0xff];
    let extension = Extension { extn_id: oid("2.5.29.19"), critical: true, extn_value: OctetStringRef::new(&value).unwrap() };
    round_trip(&extension, &critical);
    // Not critical: the component is left out.
    let plain = [0x30, 0x09, 0x06, 0x03, 0x55, 0x1d, 0x13, 0x04, 0x02, 0x30, 0x00];
    let empty = [0x30, 0x00];
    let extension = Extension { extn_id: oid("2.5.29.19"), critical: false, extn_value: OctetStringRef::new(&empty).unwrap() };
    round_trip(&extension, &plain);

    let serial = [0x05];
    let v3 = TbsHead { version: Version::V3, serial_number: tavrin::asn1::IntegerRef::new(&serial).unwrap() };
    round_trip(&v3, &[0x30, 0x08, 0xa0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x05]);
    let v1 = TbsHead { version: Version::V1, ..v3 };
    round_trip(&v1, &[0x30, 0x03, 0x02, 0x01, 0x05]);
}

#[test]
fn general_name() {
    round_trip(&GeneralName::DnsName("a.b"), &[0x82, 0x03, b'a', b'.', b'b']);
    round_trip(&GeneralName::Rfc822Name("c@d"), &[0x81, 0x03, b'c', b'@', b'd']);
    round_trip(&GeneralName::Uri("x:y".to_owned()), &[0x86, 0x03, b'x', b':', b'y']);
    round_trip(&GeneralName::IpAddress(&[127, 0, 0, 1]), &[0x87, 0x04, 127, 0, 0, 1]);
}

#[test]
fn generic_choice() {
    type E<'a> = Either<'a, 'a, u8>;
    round_trip(&E::Tagged(5), &[0xa0, 0x03, 0x02, 0x01, 0x05]);
    round_trip(&E::Bytes(OctetStringRef::new(b"hi").unwrap()), &[0x81, 0x02, b'h', b'i']);
    round_trip(&E::Text(Utf8StringRef::new("ok").unwrap()), &[0x0c, 0x02, b'o', b'k']);
    assert_eq!(E::Tagged(1).value_cmp(&E::Tagged(2)).unwrap(), core::cmp::Ordering::Less);

    round_trip(&Wrap::Inner(5u8), &[0x02, 0x01, 0x05]);
    round_trip(&Wrap::<u8>::Flag(true), &[0x01, 0x01, 0xff]);
    assert_eq!(kind::<Wrap<u8>>(&[0x05, 0x00]), ErrorKind::TagUnexpected { expected: None, actual: Tag::Null });

    let bounded = Bounded::<'_, 4>::Text(Utf8StringRef::new("four").unwrap());
    round_trip(&bounded, &[0x0c, 0x04, b'f', b'o', b'u', b'r']);
    assert!(bounded.fits());
}

#[test]
fn empty_choice_decodes_nothing() {
    assert_eq!(kind::<Never>(&[0x02, 0x01, 0x00]), ErrorKind::TagUnexpected { expected: None, actual: Tag::Integer });
    assert!(Never::from_der(&[]).is_err());
}

#[test]
fn owned_fields_under_type_keywords() {
    let contact = Contact {
        email: "a@b".to_owned(),
        name: "Zoë".to_owned(),
        country: "NL".to_owned(),
        key_id: vec![0x01, 0x02],
        flags: vec![0x80],
        uri: Some("x:y".to_owned()),
        extra: Some(vec![0xff]),
    };
    #[rustfmt::skip]
    let der = [
        0x30, 0x1f,
        0x16, 0x03, b'a', b'@', b'b',
        0x0c, 0x04, b'Z', b'o', 0xc3, 0xab,
        0x13, 0x02, b'N', b'L',
        0x04, 0x02, 0x01, 0x02,
        0x03, 0x02, 0x00, 0x80,
        0x16, 0x03, b'x', b':', b'y',
        0x80, 0x01, 0xff,
    ];
    round_trip(&contact, &der);
    let bare = Contact { uri: None, extra: None, ..contact.clone() };
    assert_eq!(bare.value_cmp(&contact).unwrap(), core::cmp::Ordering::Less);
    assert_eq!(contact.value_cmp(&contact).unwrap(), core::cmp::Ordering::Equal);
    // PrintableString keeps its repertoire on encoding too.
    let bad = Contact { country: "N_L".to_owned(), ..bare };
    assert_eq!(bad.to_der().unwrap_err().kind(), ErrorKind::CharacterInvalid { tag: Tag::PrintableString });

    let label = Label { text: "t", data: Some(&[0x00]) };
    round_trip(&label, &[0x30, 0x06, 0x0c, 0x01, b't', 0x04, 0x01, 0x00]);
    let shorter = Label { text: "t", data: None };
    assert_eq!(shorter.value_cmp(&label).unwrap(), core::cmp::Ordering::Less);

    round_trip(&Owned::Ia5("mail".to_owned()), &[0x16, 0x04, b'm', b'a', b'i', b'l']);
    round_trip(&Owned::Bits(vec![0x0f]), &[0x03, 0x02, 0x00, 0x0f]);
}

#[test]
fn macro_made_items() {
    let named = Named { name: "n", data: &[0x07] };
    round_trip(&named, &[0x30, 0x06, 0x0c, 0x01, b'n', 0x04, 0x01, 0x07]);
    assert_eq!(named.value_cmp(&named).unwrap(), core::cmp::Ordering::Equal);
    round_trip(&Text::Utf8(Utf8StringRef::new("u").unwrap()), &[0x0c, 0x01, b'u']);
    round_trip(&Text::Named(named), &[0xa0, 0x08, 0x30, 0x06, 0x0c, 0x01, b'n', 0x04, 0x01, 0x07]);
}

/// Corrupted PKIX parts: each error names its kind, its byte and the path of
/// fields from the outermost type.
#[test]
fn errors_name_the_failing_field() {
    type Fault = (ErrorKind, u32, String);
    fn fault<'a, T: Decode<'a> + Debug>(der: &'a [u8]) -> Fault {
        let e = T::from_der(der).unwrap_err();
        (e.kind(), e.position().unwrap().value(), e.path().unwrap().to_string())
    }
    let unexpected = |expected, actual| ErrorKind::TagUnexpected { expected: Some(expected), actual };
    let n0 = Tag::ContextSpecific { constructed: true, number: TagNumber::N0 };
    let cases: [(&str, Fault, ErrorKind, u32, &str); 5] = [
        // The EXPLICIT [0] DEFAULT hash algorithm's OID tagged INTEGER.
        (
            "hash OID",
            fault::<RsassaPssParams<'_>>(&[0x30, 0x07, 0xa0, 0x05, 0x30, 0x03, 0x02, 0x01, 0x00]),
            unexpected(Tag::ObjectIdentifier, Tag::Integer),
            6,
            "RsassaPssParams.hash_algorithm.algorithm",
        ),
        // An element after the OPTIONAL parameters of that algorithm: the
        // algorithm identifier's own fault.
        (
            "after parameters",
            fault::<RsassaPssParams<'_>>(&[0x30, 0x0b, 0xa0, 0x09, 0x30, 0x07, 0x06, 0x01, 0x2a, 0x05, 0x00, 0x05, 0x00]),
            ErrorKind::TrailingData { remaining: tavrin::Length::new(2) },
            11,
            "RsassaPssParams.hash_algorithm",
        ),
        // The DEFAULT version written as v1.
        (
            "version v1",
            fault::<TbsHead<'_>>(&[0x30, 0x08, 0xa0, 0x03, 0x02, 0x01, 0x00, 0x02, 0x01, 0x05]),
            ErrorKind::DefaultEncoded { tag: n0 },
            2,
            "TbsHead.version",
        ),
        // The serial number missing after the version.
        (
            "no serial",
            fault::<TbsHead<'_>>(&[0x30, 0x05, 0xa0, 0x03, 0x02, 0x01, 0x02]),
            ErrorKind::Missing { expected: None },
            7,
            "TbsHead.serial_number",
        ),
        // An IMPLICIT [6] URI that is not IA5String.
        (
            "uri byte",
            fault::<GeneralName<'_>>(&[0x86, 0x02, b'a', 0xe9]),
            ErrorKind::CharacterInvalid { tag: Tag::Ia5String },
            3,
            "GeneralName::Uri",
        ),
    ];
    for (what, found, kind, offset, path) in cases {
        assert_eq!(found, (kind, offset, path.to_string()), "{what}");
    }
}

#[test]
fn names_the_generated_code_uses() {
    let record = Record { reader: 1, header: true, r: 2u8 };
    round_trip(&record, &[0x30, 0x09, 0x02, 0x01, 0x01, 0x01, 0x01, 0xff, 0x02, 0x01, 0x02]);
    round_trip(&Pick::<u8>::Value(3), &[0xa0, 0x03, 0x02, 0x01, 0x03]);
    round_trip(&Pick::<u8>::Flag(false), &[0x01, 0x01, 0x00]);

    round_trip(&Shadowing { seven: true, count: 7 }, &[0x30, 0x03, 0x01, 0x01, 0xff]);
    round_trip(&Shadowing { seven: false, count: 8 }, &[0x30, 0x06, 0x01, 0x01, 0x00, 0x02, 0x01, 0x08]);

    let defaults = Locals { a: 1, b: true, c: "three".into(), d: Null, e: 5 };
    round_trip(&defaults, &[0x30, 0x00]);
    round_trip(
        &Locals { a: 9, b: false, c: "3".into(), e: 6, ..defaults.clone() },
        &[0x30, 0x0e, 0x02, 0x01, 0x09, 0x01, 0x01, 0x00, 0x0c, 0x01, 0x33, 0xa0, 0x03, 0x02, 0x01, 0x06],
    );
    assert_eq!(kind::<Locals>(&[0x30, 0x03, 0x01, 0x01, 0xff]), ErrorKind::DefaultEncoded { tag: Tag::Boolean });
    assert_eq!(kind::<Locals>(&[0x30, 0x02, 0x05, 0x00]), ErrorKind::DefaultEncoded { tag: Tag::Null });
    assert_eq!(kind::<Locals>(&[0x30, 0x03, 0x02, 0x01, 0x01]), ErrorKind::DefaultEncoded { tag: Tag::Integer });

    let path_locals = PathLocals { result: true, count: 4, field_name: Null };
    round_trip(&path_locals, &[0x30, 0x08, 0x01, 0x01, 0xff, 0x02, 0x01, 0x04, 0x05, 0x00]);
    round_trip(&PathLocals { count: 3, ..path_locals.clone() }, &[0x30, 0x05, 0x01, 0x01, 0xff, 0x05, 0x00]);
    let e = PathLocals::from_der(&[0x30, 0x03, 0x01, 0x01, 0xff]).unwrap_err();
    assert_eq!(e.to_string(), "required component missing where its container ends at byte 5 in PathLocals.field_name");
}

/// Whatever decodes re-encodes to the bytes it was read from (DER has one
/// encoding per value): every change of one byte, to a few telling values, of
/// encodings with DEFAULT components.
#[test]
fn what_decodes_re_encodes_as_read() {
    type Check = fn(&[u8]) -> bool;
    fn check<'a, T: Decode<'a> + Encode + Debug>(der: &'a [u8]) -> bool {
        let Ok(value) = T::from_der(der) else { return false };
        assert_eq!(value.to_der().unwrap(), der, "{value:?}");
        true
    }
    let pss = RsassaPssParams { hash_algorithm: sha256(), ..RsassaPssParams::from_der(&[0x30, 0x00]).unwrap() };
    let bases: [(Vec<u8>, Check); 4] = [
        (pss.to_der().unwrap(), |der| check::<RsassaPssParams<'_>>(der)),
        (vec![0x30, 0x08, 0xa0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x05], |der| check::<TbsHead<'_>>(der)),
        (vec![0x30, 0x0c, 0x06, 0x03, 0x55, 0x1d, 0x13, 0x01, 0x01, 0xff, 0x04, 0x02, 0x30, 0x00], |der| {
            check::<Extension<'_>>(der)
        }),
        (vec![0x30, 0x0e, 0x02, 0x01, 0x09, 0x01, 0x01, 0x00, 0x0c, 0x01, 0x33, 0xa0, 0x03, 0x02, 0x01, 0x06], |der| {
            check::<Locals>(der)
        }),
    ];
    let mut decoded = 0;
    for (base, check) in &bases {
        for i in 0..base.len() {
            for byte in [0x00, 0x01, 0x02, 0x05, 0x14, 0xa0, 0xa1, 0xa2, 0xa3, 0xff] {
                let mut der = base.clone();
                der[i] = byte;
                decoded += usize::from(check(&der));
            }
        }
    }
    // Enough of the changes decode for the check to mean something.
    assert!(decoded > 20, "{decoded}");
}

#[test]
fn application_tags() {
    let ip = OctetStringRef::new(&[10, 0, 0, 1]).unwrap();
    let cases: [(Value<'_>, &[u8]); 5] = [
        (Value::Integer(-1), &[0x02, 0x01, 0xff]),
        (Value::IpAddress(ip), &[0x40, 0x04, 10, 0, 0, 1]),
        (Value::Counter(u32::MAX), &[0x41, 0x05, 0x00, 0xff, 0xff, 0xff, 0xff]),
        (Value::Ticks(tavrin::asn1::Implicit(100)), &[0x43, 0x01, 100]),
        (Value::Vendor(1), &[0xdf, 0x87, 0x68, 0x01, 0x01]),
    ];
    for (value, der) in &cases {
        round_trip(value, der);
    }
    // [APPLICATION 1] { SEQUENCE { [0] { INTEGER 5 }, [APPLICATION 20] "x", Counter 7 } }
    let ticket = Ticket { tkt_vno: 5, extra: Some(OctetStringRef::new(b"x").unwrap()), value: Value::Counter(7) };
    round_trip(
        &ticket,
        &[0x61, 0x0d, 0x30, 0x0b, 0xa0, 0x03, 0x02, 0x01, 0x05, 0x54, 0x01, b'x', 0x41, 0x01, 0x07],
    );
    assert_eq!(kind::<Ticket<'_>>(&[0x30, 0x05, 0xa0, 0x03, 0x02, 0x01, 0x05]), ErrorKind::TagUnexpected {
        expected: Some(Tag::Application { constructed: true, number: TagNumber::N1 }),
        actual: Tag::Sequence,
    });
}

