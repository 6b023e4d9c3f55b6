//! Decode errors name the field they arose in: corrupted PKIX objects (the
//! main job's types) each fail with the expected kind, at the expected byte,
//! and with the path from the outermost derived type to the failing
//! component.

#[allow(dead_code)]
#[path = "../examples/pkix/mod.rs"]
mod pkix;

use pkix::types::{AuthorityKeyIdentifier, Certificate, Extension, GeneralName};
use pkix::{Kind, Object};
use tavrin::{Decode, ErrorKind, Tag, TagNumber};

/// A self-signed EC certificate with three extensions (subjectKeyIdentifier,
/// authorityKeyIdentifier, basicConstraints critical), as openssl wrote it.
const CERT: &[u8] = include_bytes!("../runtime/tests/data/cert.der");

fn context(number: TagNumber, constructed: bool) -> Tag {
    Tag::ContextSpecific { constructed, number }
}

fn unexpected(expected: Tag, actual: Tag) -> ErrorKind {
    ErrorKind::TagUnexpected { expected: Some(expected), actual }
}

/// The kind, byte offset and path (its `Display` form) of the error of
/// decoding `der` as a `T`.
fn fault<'a, T: Decode<'a>>(der: &'a [u8]) -> (ErrorKind, Option<u32>, String) {
    let Err(e) = T::from_der(der) else { panic!("{der:02x?} decoded") };
    (e.kind(), e.position().map(|p| p.value()), e.path().map(|p| p.to_string()).unwrap_or_default())
}

#[test]
fn corrupted_certificates_name_the_failing_field() {
    assert!(Certificate::from_der(CERT).is_ok());
    // (what, offset of the byte changed, its new value, kind, offset, path)
    let cases: [(&str, usize, u8, ErrorKind, u32, &str); 8] = [
        // basicConstraints' critical flag: a DEFAULT BOOLEAN in an element
        // of the EXPLICIT [3] SEQUENCE OF.
        (
            "critical 0x01",
            281,
            0x01,
            ErrorKind::BooleanInvalid,
            281,
            "Certificate.tbs_certificate.extensions[2].critical",
        ),
        // basicConstraints' extnValue tagged BOOLEAN.
        (
            "extnValue tag",
            282,
            0x01,
            unexpected(Tag::OctetString, Tag::Boolean),
            282,
            "Certificate.tbs_certificate.extensions[2].extn_value",
        ),
        // The OPTIONAL EXPLICIT [3] extensions written primitive.
        (
            "[3] primitive",
            204,
            0x83,
            unexpected(context(TagNumber::N3, true), context(TagNumber::N3, false)),
            204,
            "Certificate.tbs_certificate.extensions",
        ),
        // The EXPLICIT [0] version holding v1, its DEFAULT.
        (
            "version v1",
            12,
            0x00,
            ErrorKind::DefaultEncoded { tag: context(TagNumber::N0, true) },
            8,
            "Certificate.tbs_certificate.version",
        ),
        // The issuer's commonName type, in the first element of the SET OF of
        // the first RDN, tagged OCTET STRING.
        (
            "issuer oid tag",
            53,
            0x04,
            unexpected(Tag::ObjectIdentifier, Tag::OctetString),
            53,
            "Certificate.tbs_certificate.issuer[0][0].oid",
        ),
        // notBefore, the UTCTime alternative of the Time CHOICE, with a
        // letter among its digits.
        (
            "notBefore digit",
            70,
            b'x',
            ErrorKind::TimeInvalid { tag: Tag::UtcTime },
            68,
            "Certificate.tbs_certificate.validity.not_before::Utc",
        ),
        // notAfter tagged BOOLEAN: no alternative of Time has that tag.
        (
            "notAfter tag",
            81,
            0x01,
            ErrorKind::TagUnexpected { expected: None, actual: Tag::Boolean },
            81,
            "Certificate.tbs_certificate.validity.not_after",
        ),
        // The signature algorithm's OID made a NULL.
        (
            "signature algorithm",
            291,
            0x05,
            unexpected(Tag::ObjectIdentifier, Tag::Null),
            291,
            "Certificate.signature_algorithm.algorithm",
        ),
    ];
    for (what, at, byte, kind, offset, path) in cases {
        let mut der = CERT.to_vec();
        der[at] = byte;
        assert_eq!(fault::<Certificate<'_>>(&der), (kind, Some(offset), path.to_string()), "{what}");
    }
}

#[test]
fn corrupted_parts_name_the_failing_field() {
    // (what, DER, kind, offset, path)
    let cases: [(&str, &[u8], ErrorKind, u32, &str); 5] = [
        // An extension without its extnValue: complete input, a field missing.
        (
            "no extnValue",
            &[0x30, 0x08, 0x06, 0x03, 0x55, 0x1D, 0x13, 0x01, 0x01, 0xFF],
            ErrorKind::Missing { expected: None },
            10,
            "Extension.extn_value",
        ),
        // The IMPLICIT [0] keyIdentifier of an AuthorityKeyIdentifier with the
        // constructed bit set.
        (
            "keyIdentifier constructed",
            &[0x30, 0x04, 0xA0, 0x02, 0x04, 0x00],
            unexpected(context(TagNumber::N0, false), context(TagNumber::N0, true)),
            2,
            "AuthorityKeyIdentifier.key_identifier",
        ),
        // The second element of the IMPLICIT [1] authorityCertIssuer, a
        // GeneralName CHOICE, whose dNSName is not IA5String.
        (
            "dNSName not ASCII",
            &[0x30, 0x08, 0xA1, 0x06, 0x82, 0x01, b'a', 0x82, 0x01, 0xE9],
            ErrorKind::CharacterInvalid { tag: Tag::Ia5String },
            9,
            "AuthorityKeyIdentifier.authority_cert_issuer[1]::DnsName",
        ),
        // An EDIPartyName without its required EXPLICIT [1] partyName.
        (
            "no partyName",
            &[0xA5, 0x00],
            ErrorKind::Missing { expected: Some(context(TagNumber::N1, true)) },
            2,
            "GeneralName::EdiPartyName.party_name",
        ),
        // An EDIPartyName whose partyName is tagged [0], the nameAssigner's
        // number, after a nameAssigner: reported at that element, with both tags.
        (
            "partyName as [0]",
            &[0xA5, 0x0A, 0xA0, 0x03, 0x13, 0x01, b'a', 0xA0, 0x03, 0x13, 0x01, b'b'],
            unexpected(context(TagNumber::N1, true), context(TagNumber::N0, true)),
            7,
            "GeneralName::EdiPartyName.party_name",
        ),
    ];
    for (what, der, kind, offset, path) in cases {
        let found = match what {
            "no extnValue" => fault::<Extension<'_>>(der),
            "no partyName" | "partyName as [0]" => fault::<GeneralName<'_>>(der),
            _ => fault::<AuthorityKeyIdentifier<'_>>(der),
        };
        assert_eq!(found, (kind, Some(offset), path.to_string()), "{what}");
    }
}

#[test]
fn the_error_line_shows_the_path_after_kind_and_offset() {
    let mut der = CERT.to_vec();
    der[282] = 0x01;
    let Err(e) = Certificate::from_der(&der) else { panic!("decoded") };
    assert_eq!(
        e.to_string(),
        "unexpected tag BOOLEAN (expected OCTET STRING) at byte 282 in \
         Certificate.tbs_certificate.extensions[2].extn_value"
    );
    // The main job's row: the offset into the object, the kind, the path.
    let row = pkix::check(&Object { source: "bad.der".into(), kind: Some(Kind::Certificate), der: Ok(der) });
    assert_eq!(
        row.status(),
        "FAILED at byte 282: unexpected tag BOOLEAN (expected OCTET STRING) in \
         Certificate.tbs_certificate.extensions[2].extn_value"
    );
}
