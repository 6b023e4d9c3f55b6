//! PKIX structures (RFC 5280) as derived SEQUENCEs, checked against DER that
//! OpenSSL 3.0 produced (`openssl pkey -pubout -outform DER` for the keys,
//! `openssl asn1parse -genconf` for the extensions).

use tavrin::asn1::{AnyRef, BitStringRef, ObjectIdentifier};
use tavrin::{Decode, Encode, ErrorKind, Tag};
use tavrin_derive::Sequence;

fn hex(text: &str) -> Vec<u8> {
    let digits: Vec<u8> = text.bytes().filter(|b| !b.is_ascii_whitespace()).collect();
    digits
        .chunks(2)
        .map(|pair| u8::from_str_radix(std::str::from_utf8(pair).unwrap(), 16).unwrap())
        .collect()
}

fn oid(text: &str) -> ObjectIdentifier {
    text.parse().unwrap()
}

/// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
///     parameters ANY DEFINED BY algorithm OPTIONAL }
#[derive(Sequence, Clone, Copy, Debug, PartialEq)]
struct AlgorithmIdentifier<'a> {
    algorithm: ObjectIdentifier,
    parameters: Option<AnyRef<'a>>,
}

/// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier,
///     subjectPublicKey BIT STRING }
#[derive(Sequence, Debug, PartialEq)]
struct SubjectPublicKeyInfo<'a> {
    algorithm: AlgorithmIdentifier<'a>,
    #[asn1(type = "BIT STRING")]
    subject_public_key: BitStringRef<'a>,
}

/// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
///     critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
#[derive(Sequence, Debug, PartialEq)]
struct Extension<'a> {
    extn_id: ObjectIdentifier,
    #[asn1(default = "Default::default")]
    critical: bool,
    #[asn1(type = "OCTET STRING")]
    extn_value: &'a [u8],
}

/// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
///     pathLenConstraint INTEGER (0..MAX) OPTIONAL }
#[derive(Sequence, Debug, PartialEq)]
struct BasicConstraints {
    #[asn1(default = "Default::default")]
    ca: bool,
    path_len_constraint: Option<u32>,
}

#[test]
fn subject_public_key_infos() {
    let ec_p256 = hex(
        "3059301306072a8648ce3d020106082a8648ce3d030107034200046e6441fd8a403eb7281abd13278db13ba852
         7050acb4a1d5090ed5eda402ef83d9b267e9a345284f516b4e664367d8e979a8362420a3bf0d36813542259a4e26",
    );
    let ed25519 = hex("302a300506032b6570032100d8f2bcb6fab920f5ae0811bb88b23063d6676fd7b5182cc5417787226e4f6ca9");
    let rsa = hex(
        "305c300d06092a864886f70d0101010500034b003048024100b1ef930659da956e40d9461be160d5e232bb31ce172d
         edb99a919ec476bf8ba8ca90964145e6e33720e756922ac99ea77460fcc12152da0891a2809e04dbf1e50203010001",
    );
    // (DER, algorithm, parameters as tag and content, key length in bytes)
    type Parameters<'p> = Option<(Tag, &'p [u8])>;
    let cases: [(&[u8], &str, Parameters<'_>, usize); 3] = [
        (&ec_p256, "1.2.840.10045.2.1", Some((Tag::ObjectIdentifier, &hex("2a8648ce3d030107"))), 65),
        (&ed25519, "1.3.101.112", None, 32),
        (&rsa, "1.2.840.113549.1.1.1", Some((Tag::Null, &[])), 74),
    ];
    for (der, algorithm, parameters, key_len) in cases {
        let spki = SubjectPublicKeyInfo::from_der(der).unwrap();
        assert_eq!(spki.algorithm.algorithm, oid(algorithm));
        assert_eq!(spki.algorithm.parameters.map(|any| (any.tag(), any.value())), parameters);
        assert_eq!(spki.subject_public_key.unused_bits(), 0);
        assert_eq!(spki.subject_public_key.raw_bytes().len(), key_len);
        assert_eq!(spki.to_der().unwrap(), der);
    }
    // The named curve is itself an OID inside the ANY.
    let spki = SubjectPublicKeyInfo::from_der(&ec_p256).unwrap();
    let curve: ObjectIdentifier = spki.algorithm.parameters.unwrap().decode_as().unwrap();
    assert_eq!(curve, oid("1.2.840.10045.3.1.7"));
    // A public key INTEGER where the BIT STRING belongs.
    let mut broken = ed25519.clone();
    broken[9] = 0x02;
    let e = SubjectPublicKeyInfo::from_der(&broken).unwrap_err();
    assert_eq!(e.kind(), ErrorKind::TagUnexpected { expected: Some(Tag::BitString), actual: Tag::Integer });
}

#[test]
fn extensions() {
    // basicConstraints, critical, cA TRUE.
    let critical = hex("300f0603551d130101ff040530030101ff");
    let extension = Extension { extn_id: oid("2.5.29.19"), critical: true, extn_value: &hex("30030101ff") };
    assert_eq!(Extension::from_der(&critical).unwrap(), extension);
    assert_eq!(extension.to_der().unwrap(), critical);
    let constraints = BasicConstraints::from_der(extension.extn_value).unwrap();
    assert_eq!(constraints, BasicConstraints { ca: true, path_len_constraint: None });
    assert_eq!(constraints.to_der().unwrap(), extension.extn_value);

    // subjectKeyIdentifier, critical absent (DEFAULT FALSE, so not encoded).
    let plain = hex("300d0603551d0e040604040102a0ff");
    let extension = Extension { extn_id: oid("2.5.29.14"), critical: false, extn_value: &hex("04040102a0ff") };
    assert_eq!(Extension::from_der(&plain).unwrap(), extension);
    assert_eq!(extension.to_der().unwrap(), plain);

    // Empty BasicConstraints (an end entity) and one with a path length.
    assert_eq!(BasicConstraints { ca: false, path_len_constraint: None }.to_der().unwrap(), [0x30, 0x00]);
    let der = hex("3006 0101ff 020100");
    assert_eq!(BasicConstraints::from_der(&der).unwrap(), BasicConstraints { ca: true, path_len_constraint: Some(0) });

    // A missing extnValue.
    let e = Extension::from_der(&hex("30080603551d130101ff")).unwrap_err();
    assert_eq!(e.kind(), ErrorKind::Missing { expected: None });
}
