//! A certificate whose subject holds an attribute value with a high tag number
//! (`[APPLICATION 32]`, identifier octets `7f 20`): decoded through derived
//! types, with the value kept as an ANY, and re-encoded byte for byte. The
//! certificate is written and signed by `openssl` (its `asn1parse -genconf`
//! writes high tags); the name alone is also checked on hand-made bytes.

mod common;

use std::path::Path;
use std::process::Command;

use common::hex;
use tavrin::asn1::{AnyRef, BitStringRef, IntegerRef, ObjectIdentifier, SetOf};
use tavrin::{Decode, Encode, Tag, TagNumber};
use tavrin_derive::Sequence;

#[derive(Sequence, Debug, PartialEq)]
struct Certificate<'a> {
    tbs_certificate: TbsCertificate<'a>,
    signature_algorithm: AlgorithmIdentifier<'a>,
    signature: BitStringRef<'a>,
}

fn v1() -> u8 {
    0
}

#[derive(Sequence, Debug, PartialEq)]
struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    version: u8,
    serial_number: IntegerRef<'a>,
    signature: AlgorithmIdentifier<'a>,
    issuer: Vec<SetOf<AttributeTypeAndValue<'a>>>,
    validity: AnyRef<'a>,
    subject: Vec<SetOf<AttributeTypeAndValue<'a>>>,
    subject_public_key_info: AnyRef<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
struct AlgorithmIdentifier<'a> {
    algorithm: ObjectIdentifier,
    parameters: Option<AnyRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct AttributeTypeAndValue<'a> {
    oid: ObjectIdentifier,
    value: AnyRef<'a>,
}

type Name<'a> = Vec<SetOf<AttributeTypeAndValue<'a>>>;

/// `/CN=test` and a pseudonym (2.5.4.65) whose value is an empty `[APPLICATION 32]`.
const NAME: &str = "30 1b | 31 0d 30 0b 06 03 55 04 03 0c 04 74 65 73 74 | 31 0a 30 08 06 03 55 04 41 | 7f 20 00";

fn check_name(name: &Name<'_>) {
    let [cn, pseudonym] = name.as_slice() else { panic!("two RDNs: {name:?}") };
    assert_eq!(cn.as_slice()[0].value.value(), b"test");
    let attribute = &pseudonym.as_slice()[0];
    assert_eq!(attribute.oid.to_string(), "2.5.4.65");
    assert_eq!(attribute.value.tag(), Tag::Application { constructed: true, number: TagNumber::new(32) });
    assert_eq!(attribute.value.value(), b"");
}

#[test]
fn hand_made_name_round_trips() {
    let der = hex(NAME);
    let name = Name::from_der(&der).unwrap();
    check_name(&name);
    assert_eq!(name.to_der().unwrap(), der);
}

fn openssl(dir: &Path, args: &[&str]) -> Option<()> {
    match Command::new("openssl").current_dir(dir).args(args).output() {
        Ok(output) if output.status.success() => Some(()),
        Ok(output) => panic!("openssl {args:?} failed: {}", String::from_utf8_lossy(&output.stderr)),
        Err(e) => {
            eprintln!("openssl not available ({e}); the hand-made name covers the high tag");
            None
        }
    }
}

/// The genconf sections of the TBSCertificate, over the public key `point`.
fn tbs_sections(point: &str) -> String {
    format!(
        "[tbs]
version=EXPLICIT:0,INTEGER:2
serial=INTEGER:0x1234
signature=SEQUENCE:ecdsa_sha256
issuer=SEQUENCE:name
validity=SEQUENCE:validity
subject=SEQUENCE:name
spki=SEQUENCE:spki
[ecdsa_sha256]
algorithm=OID:ecdsa-with-SHA256
[name]
rdn1=SET:rdn1
rdn2=SET:rdn2
[rdn1]
attribute=SEQUENCE:cn
[cn]
type=OID:commonName
value=UTF8:test
[rdn2]
attribute=SEQUENCE:pseudonym
[pseudonym]
type=OID:2.5.4.65
value=IMPLICIT:32A,SEQUENCE:empty
[empty]
[validity]
not_before=UTCTIME:260101000000Z
not_after=UTCTIME:360101000000Z
[spki]
algorithm=SEQUENCE:ec_key
key=FORMAT:HEX,BITSTRING:{point}
[ec_key]
algorithm=OID:id-ecPublicKey
curve=OID:prime256v1
"
    )
}

#[test]
fn certificate_made_by_openssl_round_trips() {
    let dir = std::env::temp_dir().join(format!("tavrin-high-tag-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let run = |args: &[&str]| openssl(&dir, args);
    let Some(()) = run(&["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", "key.pem"])
    else {
        return;
    };
    run(&["pkey", "-in", "key.pem", "-pubout", "-outform", "DER", "-out", "spki.der"]).unwrap();
    let spki = std::fs::read(dir.join("spki.der")).unwrap();
    let point: String = spki[spki.len() - 65..].iter().map(|b| format!("{b:02x}")).collect();
    let sections = tbs_sections(&point);
    std::fs::write(dir.join("tbs.cnf"), format!("asn1=SEQUENCE:tbs\n{sections}")).unwrap();
    run(&["asn1parse", "-genconf", "tbs.cnf", "-noout", "-out", "tbs.der"]).unwrap();
    run(&["dgst", "-sha256", "-sign", "key.pem", "-out", "signature.bin", "tbs.der"]).unwrap();
    let signature: String = std::fs::read(dir.join("signature.bin")).unwrap().iter().map(|b| format!("{b:02x}")).collect();
    let certificate = format!(
        "asn1=SEQUENCE:certificate\n[certificate]\ntbs=SEQUENCE:tbs\nalgorithm=SEQUENCE:ecdsa_sha256\n\
         signature=FORMAT:HEX,BITSTRING:{signature}\n{sections}"
    );
    std::fs::write(dir.join("cert.cnf"), certificate).unwrap();
    run(&["asn1parse", "-genconf", "cert.cnf", "-noout", "-out", "cert.der"]).unwrap();
    // openssl's X.509 parser takes only strings as attribute values, so it
    // cannot load this certificate; its signature over the TBS is checked
    // instead, and the decoded TBS must encode to exactly the signed bytes.
    run(&["pkey", "-in", "key.pem", "-pubout", "-out", "public.pem"]).unwrap();
    run(&["dgst", "-sha256", "-verify", "public.pem", "-signature", "signature.bin", "tbs.der"]).unwrap();

    let der = std::fs::read(dir.join("cert.der")).unwrap();
    let cert = Certificate::from_der(&der).unwrap();
    check_name(&cert.tbs_certificate.subject);
    assert_eq!(cert.tbs_certificate.issuer, cert.tbs_certificate.subject);
    assert_eq!(cert.tbs_certificate.version, 2);
    assert_eq!(cert.to_der().unwrap(), der);
    assert_eq!(cert.tbs_certificate.to_der().unwrap(), std::fs::read(dir.join("tbs.der")).unwrap());
    let name_start = der.windows(2).position(|w| w == [0x30, 0x1b]).unwrap();
    assert_eq!(&der[name_start..name_start + 29], hex(NAME), "openssl wrote the name as the hand-made bytes");
    let _ = std::fs::remove_dir_all(&dir);
}
