//! The main job over the files kept beside certificates, as openssl writes
//! them now: CMS and S/MIME signed messages (attached, detached, two signers,
//! extra certificates given out of order, a signer named by key identifier),
//! enveloped messages for an RSA and an EC recipient (by issuer and serial,
//! and by key identifier), a key-encryption key and a password, encrypted and
//! digested data, a `.p7b` bundle with a CRL, PKCS#12 files (default, legacy
//! and unencrypted algorithms), encrypted private keys (PBKDF2 and scrypt),
//! OCSP requests and responses from an index file (one for a certificate the
//! responder does not know), time-stamp requests, a reply, a rejection and a
//! token. Each must read as its kind with what a user asks of
//! it, decode in full and re-encode byte for byte; a signed message rebuilt
//! from its decoded types must still verify with `openssl cms -verify`.
//! Skipped, with a message, where openssl is not installed.

mod common;
#[allow(dead_code)]
#[path = "../examples/pkix/mod.rs"]
mod pkix;

use std::path::Path;

use common::find;
use common::openssl::{have_openssl, openssl_words, TempDir};
use pkix::cms::{CertificateChoices, ContentInfo, SignedData};
use pkix::{Kind, Object, Row};
use tavrin::asn1::{AnyRef, SetOf};
use tavrin::{Decode, Encode, ErrorKind};

const CONFIG: &str = r#"
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[self]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyCertSign, cRLSign, keyEncipherment, keyAgreement
subjectKeyIdentifier = hash
[leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyAgreement
[responder]
basicConstraints = CA:FALSE
extendedKeyUsage = OCSPSigning
[stamper]
basicConstraints = CA:FALSE
extendedKeyUsage = critical, timeStamping

# `openssl ca` writes the CRL of the bundle.
[ca]
default_ca = ca_section
[ca_section]
database = index.txt
crlnumber = crlnumber
certificate = ca.pem
private_key = ca.key
default_md = sha256
default_crl_days = 7

# `openssl ts -reply`
[tsa]
default_tsa = tsa_section
[tsa_section]
serial = tsaserial
signer_cert = tsa.pem
signer_key = tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.5
digests = sha256, sha384
accuracy = secs:1, millisecs:500
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
"#;

/// Writes the fixtures into `dir`.
fn make_fixtures(dir: &Path) {
    std::fs::write(dir.join("openssl.cnf"), CONFIG).unwrap();
    std::fs::write(dir.join("msg.txt"), "hello\n").unwrap();
    let run = |args: &str| openssl_words(dir, args);
    let ec = "-newkey ec -pkeyopt ec_paramgen_curve:P-256";
    // Self-signed signers and recipients; certificates issued by the CA.
    for (name, key) in [("ca", ec), ("rsa", "-newkey rsa:2048"), ("ed", "-newkey ed25519")] {
        run(&format!(
            "req -x509 -config openssl.cnf -extensions self -nodes -days 30 {key} -keyout {name}.key \
             -subj /CN=tavrin-{name} -out {name}.pem"
        ));
    }
    for (name, serial, extensions) in [
        ("leaf1", 0x1001, "leaf"),
        ("leaf2", 0x1002, "leaf"),
        ("ocsp", 0x1003, "responder"),
        ("tsa", 0x1004, "stamper"),
    ] {
        run(&format!(
            "req -new -config openssl.cnf -nodes {ec} -keyout {name}.key -subj /CN=tavrin-{name} -out {name}.csr"
        ));
        run(&format!(
            "x509 -req -in {name}.csr -CA ca.pem -CAkey ca.key -extfile openssl.cnf -extensions {extensions} \
             -days 30 -set_serial {serial} -out {name}.pem"
        ));
    }
    std::fs::write(dir.join("extra.pem"), [read(dir, "rsa.pem"), read(dir, "ed.pem")].concat()).unwrap();

    // Signed, enveloped, encrypted and digested messages.
    let sign = "cms -sign -binary -in msg.txt -signer ca.pem -inkey ca.key";
    run(&format!("{sign} -nodetach -outform DER -out signed.der"));
    run(&format!("{sign} -outform PEM -out detached.pem"));
    run(&format!("{sign} -signer rsa.pem -inkey rsa.key -nodetach -outform DER -out two.der"));
    run(&format!("{sign} -certfile extra.pem -nodetach -outform DER -out certfile.der"));
    run(&format!("{sign} -keyid -nodetach -outform DER -out signed-keyid.der"));
    run("smime -sign -binary -in msg.txt -signer ca.pem -inkey ca.key -certfile extra.pem -nodetach -outform PEM -out smime.pem");
    let encrypt = "cms -encrypt -binary -in msg.txt -aes-128-cbc -outform DER";
    run(&format!("{encrypt} -recip rsa.pem -out env-rsa.der"));
    run(&format!("{encrypt} -recip leaf1.pem -out env-ec.der"));
    run(&format!("{encrypt} -keyid -recip rsa.pem -recip leaf1.pem -out env-keyid.der"));
    run(&format!("{encrypt} -secretkey 000102030405060708090a0b0c0d0e0f -secretkeyid 01020304 -out kek.der"));
    run(&format!("{encrypt} -pwri_password secret -out pwri.der"));
    run("cms -EncryptedData_encrypt -binary -in msg.txt -aes-128-cbc -secretkey 000102030405060708090a0b0c0d0e0f -outform DER -out encrypted.der");
    run("cms -digest_create -binary -in msg.txt -md sha256 -outform DER -out digested.der");

    // The index file, read by `openssl ca` for the CRL and by the OCSP responder.
    let index = "V\t301231000000Z\t\t1001\tunknown\t/CN=tavrin-leaf1\n\
                 R\t301231000000Z\t240102030405Z,keyCompromise\t1002\tunknown\t/CN=tavrin-leaf2\n";
    std::fs::write(dir.join("index.txt"), index).unwrap();
    std::fs::write(dir.join("crlnumber"), "01\n").unwrap();
    run("ca -config openssl.cnf -gencrl -out crl.pem");
    run("crl2pkcs7 -in crl.pem -certfile extra.pem -out bundle.p7b");

    // PKCS#12 and encrypted keys.
    let export = "pkcs12 -export -passout pass:secret";
    run(&format!("{export} -in rsa.pem -inkey rsa.key -certfile ca.pem -name tavrin-rsa -out default.p12"));
    run(&format!("{export} -legacy -in ca.pem -inkey ca.key -name tavrin-ca -out legacy.p12"));
    run(&format!("{export} -keypbe NONE -certpbe NONE -in ed.pem -inkey ed.key -name tavrin-ed -out plain.p12"));
    run("pkcs8 -topk8 -v2 aes-256-cbc -in ca.key -passout pass:secret -out pbkdf2.key");
    run("pkcs8 -topk8 -scrypt -in ed.key -passout pass:secret -out scrypt.key");

    // OCSP: a request for both leaves, a signed one, and the response.
    run("ocsp -issuer ca.pem -cert leaf1.pem -cert leaf2.pem -reqout ocsp-request.der");
    run("ocsp -issuer ca.pem -cert leaf1.pem -no_nonce -signer leaf1.pem -signkey leaf1.key -reqout ocsp-signed.der");
    run("ocsp -index index.txt -rsigner ocsp.pem -rkey ocsp.key -CA ca.pem -reqin ocsp-request.der -respout ocsp-response.der");
    // A certificate of another issuer, which the responder does not know.
    run("ocsp -issuer rsa.pem -cert leaf1.pem -reqout ocsp-other.der");
    run("ocsp -index index.txt -rsigner ocsp.pem -rkey ocsp.key -CA ca.pem -reqin ocsp-other.der -respout ocsp-unknown.der");

    // Time-stamps: a request for a reply and one for a token.
    std::fs::write(dir.join("tsaserial"), "1000\n").unwrap();
    run("ts -query -data msg.txt -sha256 -cert -out ts-request.der");
    run("ts -query -data msg.txt -sha384 -no_nonce -tspolicy 1.2.3.4.5 -out ts-request2.der");
    run("ts -reply -config openssl.cnf -queryfile ts-request.der -out ts-reply.der");
    run("ts -reply -config openssl.cnf -queryfile ts-request2.der -token_out -out ts-token.der");
    // A policy the TSA does not have: a rejection, without a token.
    run("ts -query -data msg.txt -sha256 -tspolicy 1.2.3.9 -out ts-request3.der");
    run("ts -reply -config openssl.cnf -queryfile ts-request3.der -out ts-rejected.der");
}

fn read(dir: &Path, file: &str) -> Vec<u8> {
    std::fs::read(dir.join(file)).unwrap()
}

fn check_file(path: &Path) -> Vec<Row> {
    let (rows, skipped) = pkix::check_all(&pkix::read(&[path.to_path_buf()]));
    assert!(skipped.iter().all(|s| s.ends_with("neither PEM nor DER")), "{skipped:?}");
    rows
}

/// (file, kind, start of the name, key column, details shown, in order)
type Expected = (&'static str, Kind, &'static str, &'static str, &'static [&'static str]);

const EXPECTED: &[Expected] = &[
    (
        "signed.der",
        Kind::Message,
        "tavrin-ca",
        "sha256",
        &["signed-data", "data (6 bytes)", "1 signer", "1 cert", "0 crls"],
    ),
    ("detached.pem", Kind::Message, "tavrin-ca", "sha256", &["signed-data", "data (detached)", "1 signer"]),
    ("two.der", Kind::Message, "tavrin-ca, tavrin-rsa", "sha256", &["signed-data", "2 signers", "2 certs"]),
    ("certfile.der", Kind::Message, "tavrin-ca", "sha256", &["signed-data", "1 signer", "3 certs"]),
    ("signed-keyid.der", Kind::Message, "tavrin-ca", "sha256", &["signed-data", "1 signer", "1 cert"]),
    ("smime.pem", Kind::Message, "tavrin-ca", "sha256", &["signed-data", "data (6 bytes)", "1 signer", "3 certs"]),
    (
        "env-rsa.der",
        Kind::Message,
        "tavrin-rsa #",
        "aes-128-cbc",
        &["enveloped-data", "ktri rsaEncryption", "16 bytes encrypted"],
    ),
    ("env-ec.der", Kind::Message, "tavrin-ca #1001", "aes-128-cbc", &["enveloped-data", "kari ecdh-sha1-kdf"]),
    (
        "env-keyid.der",
        Kind::Message,
        "key ",
        "aes-128-cbc",
        &["enveloped-data", "ktri rsaEncryption", "kari ecdh-sha1-kdf"],
    ),
    ("kek.der", Kind::Message, "kek 01020304", "aes-128-cbc", &["enveloped-data", "kekri aes-128-wrap"]),
    (
        "pwri.der",
        Kind::Message,
        "password",
        "aes-128-cbc",
        &["enveloped-data", "pwri pbkdf2 hmacWithSHA1 2048 iterations"],
    ),
    ("encrypted.der", Kind::Message, "-", "aes-128-cbc", &["encrypted-data", "16 bytes encrypted"]),
    ("digested.der", Kind::Message, "-", "sha256", &["digested-data", "data (6 bytes)"]),
    ("bundle.p7b", Kind::Message, "(no signers)", "-", &["certs-only", "0 signers", "2 certs", "1 crl"]),
    (
        "default.p12",
        Kind::Pfx,
        "tavrin-rsa",
        "mac sha256",
        &[
            "encrypted (aes-256-cbc, pbkdf2 hmacWithSHA256, 2048 iterations)",
            "shrouded-key \"tavrin-rsa\"",
            "mac 2048 iterations",
        ],
    ),
    (
        "legacy.p12",
        Kind::Pfx,
        "tavrin-ca",
        "mac sha1",
        &["encrypted (pbeWithSHA1And40BitRC2-CBC, 2048 iterations)", "shrouded-key \"tavrin-ca\""],
    ),
    ("plain.p12", Kind::Pfx, "tavrin-ed", "mac sha256", &["cert \"tavrin-ed\"", "key \"tavrin-ed\""]),
    ("pbkdf2.key", Kind::EncryptedKey, "-", "aes-256-cbc", &["pbes2", "pbkdf2 hmacWithSHA256", "2048 iterations"]),
    ("scrypt.key", Kind::EncryptedKey, "-", "aes-256-cbc", &["pbes2", "scrypt N=16384 r=8 p=1"]),
    ("ocsp-request.der", Kind::OcspRequest, "-", "sha1", &["#1001", "#1002", "nonce"]),
    ("ocsp-signed.der", Kind::OcspRequest, "tavrin-leaf1", "sha1", &["#1001", "signed (1 cert)"]),
    (
        "ocsp-response.der",
        Kind::OcspResponse,
        "tavrin-ocsp",
        "successful",
        &["#1001 good", "#1002 revoked (KeyCompromise)", "nonce", "1 cert"],
    ),
    ("ts-request.der", Kind::TimeStampRequest, "-", "sha256", &["nonce", "cert requested"]),
    ("ts-request2.der", Kind::TimeStampRequest, "-", "sha384", &["policy 1.2.3.4.5"]),
    (
        "ts-reply.der",
        Kind::TimeStampReply,
        "tavrin-tsa",
        "sha256",
        &["granted", "policy 1.2.3.4.1", "serial 1001", "tsa tavrin-tsa", "ordering", "nonce", "1 signer", "1 cert"],
    ),
    ("ocsp-unknown.der", Kind::OcspResponse, "tavrin-ocsp", "successful", &["#1001 unknown", "nonce"]),
    (
        "ts-rejected.der",
        Kind::TimeStampReply,
        "-",
        "-",
        &["rejection", "\"Requested policy is not supported.\"", "fail unacceptedPolicy"],
    ),
    (
        "ts-token.der",
        Kind::TimeStampToken,
        "tavrin-ca #1004",
        "sha384",
        &["policy 1.2.3.4.5", "serial 1002", "tsa tavrin-tsa", "1 signer", "0 certs"],
    ),
];

#[test]
fn every_kind_reads_with_what_a_user_asks_of_it() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pki-family");
    make_fixtures(&dir.0);
    for (file, kind, name, key, details) in EXPECTED {
        let rows = check_file(&dir.0.join(file));
        assert_eq!(rows.len(), 1, "{file}");
        let row = &rows[0];
        let shown = format!("{file}:\n{}", pkix::table(&rows));
        assert!(row.result.is_ok(), "{shown}");
        assert_eq!(row.kind, Some(*kind), "{shown}");
        assert!(row.name.starts_with(name), "{shown}");
        assert_eq!(row.key, *key, "{shown}");
        let mut rest = &row.extensions[..];
        for detail in *details {
            let at = rest.iter().position(|e| e == detail).unwrap_or_else(|| panic!("{detail:?} in {shown}"));
            rest = &rest[at + 1..];
        }
    }
    // The signing time, the time-stamp's time and the response's production.
    for file in ["signed.der", "ts-reply.der", "ocsp-response.der"] {
        let row = &check_file(&dir.0.join(file))[0];
        assert!(row.not_after.len() == 10 && row.not_after.starts_with("20"), "{file}: {}", row.not_after);
    }

    // The whole folder: every object a row, and 0 failed.
    let rows = check_file(&dir.0);
    assert!(rows.iter().all(|r| r.result.is_ok()), "{}", pkix::table(&rows));
    let summary = pkix::summary(&rows, 0.5);
    for line in [
        "  CMS messages: 14 objects: 14 decoded, 14 re-encoded byte for byte, 0 failed\n",
        "  PKCS#12 files: 3 objects: 3 decoded, 3 re-encoded byte for byte, 0 failed\n",
        "  time-stamp tokens: 1 object: 1 decoded, 1 re-encoded byte for byte, 0 failed\n",
        "  OCSP responses: 2 objects: 2 decoded, 2 re-encoded byte for byte, 0 failed\n",
        "  time-stamp replies: 2 objects: 2 decoded, 2 re-encoded byte for byte, 0 failed\n",
    ] {
        assert!(summary.contains(line), "{line:?} in\n{summary}");
    }
    assert!(summary.ends_with(" 0 failed in 0.500 s"), "{summary}");
}

/// The DER of a PEM file's one block, or the file itself.
fn der_of(dir: &Path, file: &str) -> Vec<u8> {
    let bytes = read(dir, file);
    match std::str::from_utf8(&bytes) {
        Ok(text) if text.starts_with("-----BEGIN") => tavrin::pem::decode(text).unwrap().into_der(),
        _ => bytes,
    }
}

#[test]
fn signed_messages_rebuilt_from_their_types_still_verify() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pki-family-verify");
    make_fixtures(&dir.0);
    std::fs::write(dir.0.join("trusted.pem"), [read(&dir.0, "ca.pem"), read(&dir.0, "rsa.pem")].concat()).unwrap();
    for file in
        ["signed.der", "detached.pem", "two.der", "certfile.der", "signed-keyid.der", "smime.pem", "ts-token.der"]
    {
        let der = der_of(&dir.0, file);
        let info = ContentInfo::from_der(&der).unwrap();
        let data = SignedData::from_der(&info.content.to_der().unwrap()[..]).map(|d| d.to_der().unwrap());
        // The SignedData encoded again from its fields, in a new ContentInfo.
        let again = data.unwrap_or_else(|e| panic!("{file}: {e}"));
        let rebuilt = ContentInfo { content_type: info.content_type, content: AnyRef::from_der(&again).unwrap() };
        let rebuilt = rebuilt.to_der().unwrap();
        assert_eq!(rebuilt, der, "{file} re-encodes byte for byte");
        std::fs::write(dir.0.join("rebuilt.der"), &rebuilt).unwrap();
        let extra = match file {
            "detached.pem" => "-content msg.txt",
            // The token carries no certificate; its signer's is only for time-stamping.
            "ts-token.der" => "-certfile tsa.pem -purpose any",
            _ => "",
        };
        openssl_words(
            &dir.0,
            &format!("cms -verify -binary -inform DER -in rebuilt.der {extra} -CAfile trusted.pem -out verified.txt"),
        );
        if file != "ts-token.der" {
            assert_eq!(read(&dir.0, "verified.txt"), b"hello\n", "{file}");
        }
    }

    // PKCS#7 writes the certificates in the order given (the extra RSA and
    // Ed25519 ones, then the signer's), which is not DER order: read as
    // SET OF in DER order the set fails, read as it came it keeps the order.
    let pem = std::fs::read_to_string(dir.0.join("smime.pem")).unwrap();
    let block = tavrin::pem::decode(&pem).unwrap();
    assert_eq!(block.label(), "PKCS7");
    let info: ContentInfo<'_> = block.decode().unwrap();
    let content = info.content.to_der().unwrap();
    let data = SignedData::from_der(&content).unwrap();
    let certs = data.certificates.as_ref().unwrap();
    let names: Vec<String> = certs
        .iter()
        .map(|c| match c {
            CertificateChoices::Certificate(cert) => {
                let cn = cert.tbs_certificate.subject.last().unwrap().iter().next().unwrap();
                String::from_utf8_lossy(cn.value.value()).into_owned()
            }
            _ => "other".to_string(),
        })
        .collect();
    assert_eq!(names, ["tavrin-rsa", "tavrin-ed", "tavrin-ca"]);
    let set = certs.to_der().unwrap();
    assert_eq!(set[0], 0x31, "a SET");
    let err = SetOf::<CertificateChoices<'_>>::from_der(&set).err().expect("not in DER order");
    assert_eq!(err.kind(), ErrorKind::SetOrdering);
}

/// (what, the object's DER, offset, new byte there, kind read, error)
type Fault<'d> = (&'static str, &'d [u8], usize, u8, Kind, &'static str);

#[test]
fn faulty_bytes_inside_fail_at_their_offset() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pki-family-faults");
    make_fixtures(&dir.0);
    let response = read(&dir.0, "ocsp-response.der");
    let reply = read(&dir.0, "ts-reply.der");
    let key = der_of(&dir.0, "pbkdf2.key");
    // The unused-bits octet of a certificate's signature, its third field.
    let cert = der_of(&dir.0, "ca.pem");
    let mut signature = tavrin::Header::parse(&cert, tavrin::Length::ZERO).unwrap().1.as_usize();
    for _ in 0..2 {
        let (header, len) = tavrin::Header::parse(&cert[signature..], tavrin::Length::ZERO).unwrap();
        signature += len.as_usize() + header.length.as_usize();
    }
    let signature = signature + tavrin::Header::parse(&cert[signature..], tavrin::Length::ZERO).unwrap().1.as_usize();
    // The signing time, a signed attribute kept as ANY until its type is known.
    let signed = read(&dir.0, "signed.der");
    let signing_time =
        find(&signed, &[0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05, 0x31, 0x0F, 0x17, 0x0D]) + 13;
    // The error is at the offset changed but for the ENUMERATED, reported at its tag.
    let reason = find(&response, &[0xA0, 0x03, 0x0A, 0x01, 0x01]) + 4;
    let cases: [Fault<'_>; 5] = [
        // A letter in the signing time's year, inside the signer's signed attributes.
        (
            "signing time",
            &signed,
            signing_time,
            b'x',
            Kind::Message,
            "(in signingTime attribute, signed attributes of signer 1)",
        ),
        // The revocation reason [0] EXPLICIT ENUMERATED keyCompromise(1) made 7, a value CRLReason lacks.
        ("reason", &response, reason, 0x07, Kind::OcspResponse, "invalid ENUMERATED value"),
        // TSTInfo's ordering TRUE, inside the token's OCTET STRING, made 0x01.
        (
            "ordering",
            &reply,
            find(&reply, &[0x01, 0x01, 0xFF]) + 2,
            0x01,
            Kind::TimeStampReply,
            "BOOLEAN must be 0x00 or 0xFF",
        ),
        // The PBKDF2 iteration count 2048 (02 02 08 00) given a leading zero octet.
        ("iterations", &key, find(&key, &[0x02, 0x02, 0x08, 0x00]) + 2, 0x00, Kind::EncryptedKey, "INTEGER"),
        // A fault in a certificate's third field: still read as a certificate, not skipped as of no kind.
        ("signature", &cert, signature, 0x08, Kind::Certificate, "unused bits"),
    ];
    for (what, der, at, byte, kind, reason) in cases {
        let mut faulty = der.to_vec();
        faulty[at] = byte;
        let object = Object { source: what.to_string(), kind: None, der: Ok(faulty) };
        let row = pkix::check(&object);
        let failure = row.result.as_ref().expect_err(what);
        assert!(!failure.decoded, "{what}");
        assert!(failure.reason.contains(reason), "{what}: {}", failure.reason);
        let reported = if what == "reason" { at - 2 } else { at };
        assert_eq!(failure.offset, Some(reported), "{what}: {failure:?}");
        assert_eq!(row.kind, Some(kind), "{what}");
        assert!(!pkix::of_no_kind(&object, &row), "{what}");
    }
}

#[test]
fn objects_of_no_kind_are_skipped_with_their_first_tag() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pki-family-unknown");
    openssl_words(&dir.0, "ecparam -name prime256v1 -genkey -noout -out ec.key");
    openssl_words(&dir.0, "pkey -in ec.key -pubout -outform DER -out public.der");
    openssl_words(&dir.0, "ecparam -name prime256v1 -outform DER -out params.der");
    std::fs::write(dir.0.join("pair.der"), [0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x07]).unwrap();
    let (rows, skipped) =
        pkix::check_all(&pkix::read(&[dir.0.join("public.der"), dir.0.join("params.der"), dir.0.join("pair.der")]));
    assert!(rows.is_empty(), "{}", pkix::table(&rows));
    let notes: Vec<&str> = skipped.iter().map(|s| s.rsplit_once(": ").unwrap().1).collect();
    assert_eq!(
        notes,
        [
            "of no kind read here (SEQUENCE starting with SEQUENCE)",
            "of no kind read here (OBJECT IDENTIFIER)",
            "of no kind read here (SEQUENCE starting with INTEGER)",
        ]
    );
}

#[test]
fn no_changed_byte_makes_the_reader_panic() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pki-family-flips");
    make_fixtures(&dir.0);
    let files =
        ["signed.der", "env-ec.der", "pwri.der", "plain.p12", "scrypt.key", "ocsp-response.der", "ts-reply.der"];
    for file in files {
        let der = der_of(&dir.0, file);
        for at in 0..der.len() {
            let mut changed = der.clone();
            changed[at] ^= 0x81;
            let row = pkix::check(&Object { source: file.to_string(), kind: None, der: Ok(changed) });
            if let Err(failure) = &row.result {
                assert!(failure.offset.is_none_or(|o| o <= der.len()), "{file} byte {at}: {failure:?}");
            }
        }
    }
}
