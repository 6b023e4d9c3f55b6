//! The main job's PKIX types and checks (examples/pkix) over what openssl
//! writes now: RSA, EC P-256 and Ed25519 keys and self-signed certificates
//! with several extensions, a v1 certificate, a request with extensions, a
//! CRL with revoked entries and reasons from `openssl ca`, PEM and DER; and
//! over the system trust store when there is one. Every object must decode
//! in full and re-encode byte for byte; faulty bytes must fail at their offset.
//! Skipped, with a message, where openssl is not installed.

mod common;
#[allow(dead_code)]
#[path = "../examples/pkix/mod.rs"]
mod pkix;

use std::path::Path;
use std::process::Command;

use common::find;
use common::openssl::{have_openssl, openssl, TempDir};
use pkix::types::{Certificate, CertificateList, CertificationRequest, CrlReason, GeneralName, OneAsymmetricKey, Version};
use pkix::{Kind, Object, Row};
use tavrin::asn1::{AnyRef, ObjectIdentifier, SetOf, SetOfAsRead};
use tavrin::{pem, Decode, Encode, EncodePem, PemLabel};
use tavrin_derive::Sequence;

const CONFIG: &str = r#"
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused

# Self-signed certificates: a critical basicConstraints and keyUsage among others.
[leaf]
basicConstraints = critical, CA:TRUE, pathlen:1
keyUsage = critical, digitalSignature, keyCertSign, cRLSign
extendedKeyUsage = serverAuth, clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
subjectAltName = DNS:example.com, IP:192.0.2.1, email:admin@example.com, URI:https://example.com/, RID:1.2.3.4, otherName:1.3.6.1.4.1.311.20.2.3;UTF8:user@example.com, dirName:alt_dn
crlDistributionPoints = URI:http://example.com/ca.crl
certificatePolicies = ia5org, 2.23.140.1.2.1, @policy
authorityInfoAccess = OCSP;URI:http://ocsp.example.com/
nameConstraints = permitted;DNS:example.com, excluded;IP:10.0.0.0/255.0.0.0

[policy]
policyIdentifier = 1.3.6.1.4.1.55555.1
CPS.1 = "https://example.com/cps"
userNotice.1 = @notice

[notice]
explicitText = "UTF8:Ein Hinweis für alle"
organization = "Example"
noticeNumbers = 1, 2

[alt_dn]
O = Example
CN = Directory Name

[request]
subjectAltName = DNS:request.example.com
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = emailProtection

# A small CA for `openssl ca`, which revokes certificates and writes the CRL.
[ca]
default_ca = ca_section
[ca_section]
dir = ca
database = $dir/index.txt
new_certs_dir = $dir
certificate = $dir/ca.pem
private_key = $dir/ca.key
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
default_days = 30
default_crl_days = 7
policy = any
copy_extensions = none
x509_extensions = issued
crl_extensions = crl_ext
[any]
commonName = supplied
[issued]
basicConstraints = CA:FALSE
[crl_ext]
authorityKeyIdentifier = keyid:always
"#;

/// Writes the fixtures into `dir` and returns what the test expects of them:
/// (file name, kind, key algorithm or `None`).
fn make_fixtures(dir: &Path) -> Vec<(&'static str, Kind, Option<&'static str>)> {
    std::fs::write(dir.join("openssl.cnf"), CONFIG).unwrap();
    let run = |args: &[&str]| openssl(dir, args);
    let keys: [(&str, &[&str]); 3] = [
        ("rsa", &["-newkey", "rsa:2048"]),
        ("ec", &["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"]),
        ("ed25519", &["-newkey", "ed25519"]),
    ];
    for (name, newkey) in keys {
        let subject = format!("/CN=tavrin {name}/O=Example/C=DE");
        let (key, cert) = (format!("{name}.key"), format!("{name}.pem"));
        let mut args = vec!["req", "-x509", "-config", "openssl.cnf", "-extensions", "leaf", "-nodes", "-days", "30"];
        args.extend_from_slice(newkey);
        args.extend_from_slice(&["-keyout", &key, "-subj", &subject, "-out", &cert]);
        run(&args);
    }
    // DER forms, read by trying each type.
    run(&["x509", "-in", "ec.pem", "-outform", "DER", "-out", "ec.der"]);
    run(&["pkey", "-in", "ed25519.key", "-outform", "DER", "-out", "ed25519-key.der"]);
    // A request with extensions, and a v1 certificate made from it (no extensions).
    let request = ["req", "-new", "-config", "openssl.cnf", "-reqexts", "request", "-key", "rsa.key"];
    run(&[&request[..], &["-subj", "/CN=tavrin request", "-out", "request.pem"]].concat());
    run(&["req", "-in", "request.pem", "-outform", "DER", "-out", "request.der"]);
    run(&["x509", "-req", "-in", "request.pem", "-key", "rsa.key", "-days", "1", "-out", "v1.pem"]);

    // The CA, three certificates it issues, and a CRL revoking them.
    let ca = dir.join("ca");
    std::fs::create_dir_all(&ca).unwrap();
    std::fs::write(ca.join("index.txt"), "").unwrap();
    std::fs::write(ca.join("serial"), "1000\n").unwrap();
    std::fs::write(ca.join("crlnumber"), "01\n").unwrap();
    let ca_key = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -keyout ca/ca.key -subj /CN=tavrin-CA -out ca/ca.pem";
    run(&format!("req -x509 -config openssl.cnf -extensions leaf -nodes -days 30 {ca_key}")
        .split(' ')
        .collect::<Vec<_>>());
    let revocations: [(&str, &[&str]); 3] = [
        ("one", &["-crl_reason", "superseded"]),
        ("two", &["-crl_compromise", "20240102030405Z"]),
        ("three", &["-crl_reason", "cessationOfOperation"]),
    ];
    for (name, reason) in revocations {
        let (csr, cert) = (format!("ca/{name}.csr"), format!("ca/{name}.pem"));
        let subject = format!("/CN=tavrin {name}");
        run(&[&request[..4], &["-key", "rsa.key", "-subj", &subject, "-out", &csr]].concat());
        run(&["ca", "-config", "openssl.cnf", "-batch", "-notext", "-in", &csr, "-out", &cert]);
        run(&[&["ca", "-config", "openssl.cnf", "-revoke", &cert][..], reason].concat());
    }
    run(&["ca", "-config", "openssl.cnf", "-gencrl", "-out", "crl.pem"]);
    run(&["crl", "-in", "crl.pem", "-outform", "DER", "-out", "crl.der"]);

    vec![
        ("rsa.pem", Kind::Certificate, Some("RSA-2048")),
        ("rsa.key", Kind::PrivateKey, Some("RSA-2048")),
        ("ec.pem", Kind::Certificate, Some("EC P-256")),
        ("ec.der", Kind::Certificate, Some("EC P-256")),
        ("ec.key", Kind::PrivateKey, Some("EC P-256")),
        ("ed25519.pem", Kind::Certificate, Some("Ed25519")),
        ("ed25519.key", Kind::PrivateKey, Some("Ed25519")),
        ("ed25519-key.der", Kind::PrivateKey, Some("Ed25519")),
        ("request.pem", Kind::Request, Some("RSA-2048")),
        ("request.der", Kind::Request, Some("RSA-2048")),
        ("v1.pem", Kind::Certificate, Some("RSA-2048")),
        ("crl.pem", Kind::Crl, None),
        ("crl.der", Kind::Crl, None),
    ]
}

fn check_file(path: &Path) -> Vec<Row> {
    let inputs = pkix::read(&[path.to_path_buf()]);
    // In the folders: openssl's configuration and the CA's database.
    assert!(inputs.skipped.iter().all(|s| s.ends_with("neither PEM nor DER")), "{:?}", inputs.skipped);
    inputs.objects.iter().map(pkix::check).collect()
}

fn assert_all_ok(rows: &[Row]) {
    let failed: Vec<&Row> = rows.iter().filter(|r| r.result.is_err()).collect();
    assert!(failed.is_empty(), "failed:\n{}", pkix::table(rows));
}

#[test]
fn files_that_openssl_writes_round_trip() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pkix");
    let fixtures = make_fixtures(&dir.0);
    for (file, kind, key) in &fixtures {
        let rows = check_file(&dir.0.join(file));
        assert_all_ok(&rows);
        assert_eq!(rows.len(), 1, "{file}");
        assert_eq!(rows[0].kind, Some(*kind), "{file}");
        if let Some(key) = key {
            assert_eq!(rows[0].key, *key, "{file}");
        }
    }

    // The self-signed certificates: every extension decoded, critical ones marked.
    let rows = check_file(&dir.0.join("rsa.pem"));
    assert_eq!(rows[0].name, "tavrin rsa");
    assert_eq!(rows[0].extensions, ["bc!", "ku!", "eku", "ski", "aki", "san", "crldp", "cp", "aia", "nc"]);
    let rows = check_file(&dir.0.join("v1.pem"));
    assert_eq!(rows[0].extensions, ["(v1)"]);
    let rows = check_file(&dir.0.join("request.der"));
    assert_eq!(rows[0].name, "tavrin request");
    assert_eq!(rows[0].extensions, ["san", "ku!", "eku"]);

    // The whole folder, each file once: the CA's files too.
    let rows = check_file(&dir.0);
    assert_all_ok(&rows);
    assert!(rows.len() > fixtures.len(), "{}", rows.len());
    let summary = pkix::summary(&rows, 0.5);
    let n = rows.len();
    assert!(summary.ends_with(&format!("{n} objects: {n} decoded, {n} re-encoded byte for byte, 0 failed in 0.500 s")));
    assert!(summary.contains("  CRLs: 2 objects: 2 decoded, 2 re-encoded byte for byte, 0 failed\n"), "{summary}");
}

/// `block` decodes as a `T` to `der`, and `T::to_pem` writes `pem` again.
fn same_as_openssl<'b, T: PemLabel + Decode<'b> + Encode>(block: &'b pem::Block<'_>, der: &[u8], pem_text: &str) {
    assert_eq!(block.der(), der, "{}", block.label());
    let value: T = block.decode().unwrap();
    assert_eq!(value.to_pem().unwrap(), pem_text, "{}", block.label());
}

#[test]
fn pem_reads_to_the_der_openssl_writes_and_writes_what_it_writes() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pkix-pem");
    make_fixtures(&dir.0);
    let read = |name: &str| std::fs::read(dir.0.join(name)).unwrap();
    let text = |name: &str| std::fs::read_to_string(dir.0.join(name)).unwrap();
    // What `openssl x509 -outform PEM` writes of a DER certificate, too.
    openssl(&dir.0, &["x509", "-inform", "DER", "-in", "ec.der", "-outform", "PEM", "-out", "ec-again.pem"]);
    let pairs = [
        ("ec.pem", "ec.der"),
        ("ec-again.pem", "ec.der"),
        ("request.pem", "request.der"),
        ("crl.pem", "crl.der"),
        ("ed25519.key", "ed25519-key.der"),
    ];
    for (pem_file, der_file) in pairs {
        let pem_text = text(pem_file);
        let block = pem::decode(&pem_text).unwrap();
        let der = read(der_file);
        match block.label() {
            "CERTIFICATE" => same_as_openssl::<Certificate<'_>>(&block, &der, &pem_text),
            "CERTIFICATE REQUEST" => same_as_openssl::<CertificationRequest<'_>>(&block, &der, &pem_text),
            "X509 CRL" => same_as_openssl::<CertificateList<'_>>(&block, &der, &pem_text),
            "PRIVATE KEY" => same_as_openssl::<OneAsymmetricKey<'_>>(&block, &der, &pem_text),
            other => panic!("{pem_file}: {other}"),
        }
        // The same block among others, with text between them, as a bundle has it.
        let bundle = format!("{}\nsubject=CN = x\n{pem_text}", text("rsa.pem"));
        let blocks: Vec<_> = pem::blocks(&bundle).map(Result::unwrap).collect();
        assert_eq!((blocks.len(), blocks[1].der()), (2, &der[..]), "{pem_file}");
        // A certificate's label is not a request's.
        if block.label() != "CERTIFICATE" {
            let e = block.decode::<Certificate<'_>>().err().unwrap();
            assert!(matches!(e.kind(), pem::ErrorKind::LabelMismatch { expected: "CERTIFICATE", .. }), "{e}");
        }
    }
}

/// ContentInfo holding a SignedData, its certificates in the order written.
#[derive(Sequence)]
struct SignedContent<'a> {
    content_type: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    signed_data: SignedData<'a>,
}

#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
struct SignedData<'a> {
    version: u8,
    digest_algorithms: SetOf<AnyRef<'a>>,
    encap_content_info: AnyRef<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    certificates: Option<SetOfAsRead<AnyRef<'a>>>,
    #[asn1(context_specific = "1", optional = "true")]
    crls: Option<SetOfAsRead<AnyRef<'a>>>,
    signer_infos: SetOf<AnyRef<'a>>,
}

#[derive(Sequence)]
struct StrictSignedContent<'a> {
    content_type: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    signed_data: StrictSignedData<'a>,
}

/// The same SignedData, with the strict SET OF for its certificates.
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
struct StrictSignedData<'a> {
    version: u8,
    digest_algorithms: SetOf<AnyRef<'a>>,
    encap_content_info: AnyRef<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    certificates: Option<SetOf<AnyRef<'a>>>,
    #[asn1(context_specific = "1", optional = "true")]
    crls: Option<SetOf<AnyRef<'a>>>,
    signer_infos: SetOf<AnyRef<'a>>,
}

#[test]
fn the_trust_store_in_pem_is_what_openssl_reads_and_writes() {
    let Some(store) = pkix::trust_store().filter(|p| p.is_file()) else {
        eprintln!("no system trust store file here: skipped");
        return;
    };
    if !have_openssl() {
        return;
    }
    let text = String::from_utf8(std::fs::read(&store).unwrap()).unwrap();
    let blocks: Vec<pem::Block<'_>> = pem::blocks(&text).map(Result::unwrap).collect();
    assert!(!blocks.is_empty());
    // openssl reads the same file into a PKCS#7 bundle, in file order.
    let dir = TempDir::new("pkix-store");
    let store = store.to_str().unwrap();
    openssl(&dir.0, &["crl2pkcs7", "-nocrl", "-certfile", store, "-outform", "DER", "-out", "store.p7"]);
    let bundle = std::fs::read(dir.0.join("store.p7")).unwrap();
    let content = SignedContent::from_der(&bundle).unwrap();
    let certificates = content.signed_data.certificates.unwrap();
    let from_openssl: Vec<Vec<u8>> = certificates.iter().map(|c| c.to_der().unwrap()).collect();
    let from_pem: Vec<&[u8]> = blocks.iter().map(pem::Block::der).collect();
    assert_eq!(from_pem, from_openssl);
    // And writes each certificate as PEM: the same text as to_pem.
    let out = Command::new("openssl")
        .args(["pkcs7", "-inform", "DER", "-in", "store.p7", "-print_certs"])
        .current_dir(&dir.0)
        .output()
        .unwrap();
    assert!(out.status.success());
    let printed = String::from_utf8(out.stdout).unwrap();
    let mut written = String::new();
    for block in &blocks {
        written.push_str(&block.decode::<Certificate<'_>>().unwrap().to_pem().unwrap());
    }
    let mut inside = false;
    let only_blocks: String = printed
        .lines()
        .filter(|line| {
            let keep = inside || line.starts_with("-----BEGIN ");
            inside = keep && !line.starts_with("-----END ");
            keep
        })
        .map(|line| format!("{line}\n"))
        .collect();
    assert_eq!(written, only_blocks);
}

#[test]
fn a_signed_message_with_certificates_out_of_order_reads_and_verifies() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pkix-smime");
    make_fixtures(&dir.0);
    let run = |args: &[&str]| openssl(&dir.0, args);
    std::fs::write(dir.0.join("message.txt"), "a signed message\n").unwrap();
    // Signed with the EC key; the RSA and Ed25519 certificates given in an
    // order that is not DER's (the signer's certificate comes first).
    let ordered = |names: &[&str]| -> Vec<Vec<u8>> {
        names.iter().map(|n| pem::decode(&std::fs::read_to_string(dir.0.join(n)).unwrap()).unwrap().into_der()).collect()
    };
    let mut extra = ordered(&["ed25519.pem", "rsa.pem"]);
    if extra[0] < extra[1] {
        extra.reverse();
    }
    let chain: String = extra.iter().map(|der| pem::encode("CERTIFICATE", der).unwrap()).collect();
    std::fs::write(dir.0.join("chain.pem"), chain).unwrap();
    run(&["smime", "-sign", "-in", "message.txt", "-signer", "ec.pem", "-inkey", "ec.key", "-certfile", "chain.pem"]
        .iter()
        .chain(&["-outform", "DER", "-binary", "-nodetach", "-out", "signed.der"])
        .copied()
        .collect::<Vec<_>>());
    let der = std::fs::read(dir.0.join("signed.der")).unwrap();

    let content = SignedContent::from_der(&der).unwrap();
    assert_eq!(content.content_type.to_string(), "1.2.840.113549.1.7.2");
    let certificates = content.signed_data.certificates.as_ref().unwrap();
    let read: Vec<Vec<u8>> = certificates.iter().map(|c| c.to_der().unwrap()).collect();
    assert_eq!(read.len(), 3);
    assert!(read.windows(2).any(|w| w[0] > w[1]), "the certificates are in DER order after all");
    for cert in &extra {
        assert!(read.contains(cert));
    }
    assert_eq!(content.to_der().unwrap(), der, "re-encoded byte for byte");

    // The re-encoded message verifies.
    std::fs::write(dir.0.join("again.der"), content.to_der().unwrap()).unwrap();
    run(&["cms", "-verify", "-inform", "DER", "-in", "again.der", "-noverify", "-out", "verified.txt"]);
    assert_eq!(std::fs::read_to_string(dir.0.join("verified.txt")).unwrap(), "a signed message\n");

    // The strict SET OF refuses the same certificates.
    let e = StrictSignedContent::from_der(&der).err().unwrap();
    assert_eq!(e.kind(), tavrin::ErrorKind::SetOrdering, "{e}");
}

#[test]
fn the_crl_has_its_reasons_and_the_names_their_forms() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pkix-crl");
    make_fixtures(&dir.0);
    let der = std::fs::read(dir.0.join("crl.der")).unwrap();
    let crl = CertificateList::from_der(&der).unwrap();
    let tbs = &crl.tbs_cert_list;
    assert_eq!(tbs.version, Some(Version::V2));
    let mut reasons = Vec::new();
    for entry in tbs.revoked_certificates.as_deref().unwrap() {
        for ext in entry.crl_entry_extensions.iter().flatten() {
            if ext.extn_id.to_string() == "2.5.29.21" {
                reasons.push(CrlReason::from_der(ext.extn_value).unwrap());
            }
        }
    }
    assert_eq!(reasons, [CrlReason::Superseded, CrlReason::KeyCompromise, CrlReason::CessationOfOperation]);
    let rows = check_file(&dir.0.join("crl.der"));
    assert_eq!(rows[0].extensions, ["aki", "crlnum", "(3 revoked)"]);

    // The subjectAltName holds one name of each form written in the config.
    let pem = std::fs::read_to_string(dir.0.join("rsa.pem")).unwrap();
    let cert_der = tavrin::pem::decode(&pem).unwrap().into_der();
    let cert = pkix::types::Certificate::from_der(&cert_der).unwrap();
    let san = cert.tbs_certificate.extensions.iter().flatten().find(|e| e.extn_id.to_string() == "2.5.29.17").unwrap();
    let names = Vec::<GeneralName<'_>>::from_der(san.extn_value).unwrap();
    let forms: Vec<String> = names
        .iter()
        .map(|name| match name {
            GeneralName::DnsName(s) => format!("dns {s}"),
            GeneralName::IpAddress(ip) => format!("ip {ip:?}"),
            GeneralName::Rfc822Name(s) => format!("email {s}"),
            GeneralName::Uri(s) => format!("uri {s}"),
            GeneralName::RegisteredId(oid) => format!("rid {oid}"),
            GeneralName::OtherName(other) => format!("other {} {:?}", other.type_id, other.value.tag()),
            GeneralName::DirectoryName(name) => format!("dir {} RDNs", name.len()),
            GeneralName::X400Address(_) | GeneralName::EdiPartyName(_) => "other form".to_string(),
        })
        .collect();
    assert_eq!(
        forms,
        [
            "dns example.com",
            "ip [192, 0, 2, 1]",
            "email admin@example.com",
            "uri https://example.com/",
            "rid 1.2.3.4",
            "other 1.3.6.1.4.1.311.20.2.3 Utf8String",
            "dir 2 RDNs",
        ]
    );
}

#[test]
fn faulty_bytes_fail_at_their_offset() {
    if !have_openssl() {
        return;
    }
    let dir = TempDir::new("pkix-faults");
    make_fixtures(&dir.0);
    let der = std::fs::read(dir.0.join("ec.der")).unwrap();
    // basicConstraints, critical: 06 03 55 1D 13 | 01 01 FF | 04 ...
    let critical = find(&der, &[0x06, 0x03, 0x55, 0x1D, 0x13, 0x01, 0x01, 0xFF]) + 7;
    // keyUsage, critical: ... 04 04 | 03 02 <unused bits> <bits>
    let key_usage = find(&der, &[0x06, 0x03, 0x55, 0x1D, 0x0F, 0x01, 0x01, 0xFF, 0x04, 0x04, 0x03, 0x02]) + 12;
    // The CPS pointer of a policy qualifier, an IA5String kept as ANY until its id is known.
    let cps = find(&der, b"https://example.com/cps") + 4;
    // countryName DE of the issuer: 06 03 55 04 06 | 13 02 "DE".
    let country = find(&der, &[0x06, 0x03, 0x55, 0x04, 0x06, 0x13, 0x02]) + 7;
    let cases: [(&str, usize, u8, &str); 5] = [
        // BOOLEAN TRUE must be 0xFF in DER.
        (
            "critical 0x01",
            critical,
            0x01,
            "read as a certificate (the type that read furthest): BOOLEAN must be 0x00 or 0xFF",
        ),
        // More than 7 unused bits, inside the extension's OCTET STRING.
        ("unused bits", key_usage, 0x08, "invalid BIT STRING unused bits (in extension ku)"),
        // '@' is not in the PrintableString repertoire.
        ("country", country, b'@', "character not allowed in PrintableString (in issuer)"),
        // A byte outside ASCII in the CPS pointer.
        ("qualifier", cps, 0xE9, "character not allowed in IA5String (in policy qualifier, extension cp)"),
        // The outer SEQUENCE tag made a SET.
        (
            "outer tag",
            0,
            0x31,
            "of no kind read here: unexpected tag SET (expected SEQUENCE)",
        ),
    ];
    for (what, at, byte, reason) in cases {
        let mut faulty = der.clone();
        faulty[at] = byte;
        let row = pkix::check(&Object { source: what.to_string(), kind: None, der: Ok(faulty) });
        let failure = row.result.as_ref().expect_err(what);
        assert!(!failure.decoded, "{what}");
        assert!(failure.reason.contains(reason), "{what}: {}", failure.reason);
        if at > 0 {
            assert_eq!(failure.offset, Some(at), "{what}");
        }
    }

    // A v1 certificate that writes its version, v1, which DER leaves out as
    // the DEFAULT: the decoder rejects it at those five bytes.
    let pem = std::fs::read_to_string(dir.0.join("v1.pem")).unwrap();
    let v1 = tavrin::pem::decode(&pem).unwrap().into_der();
    assert_eq!((v1[0], v1[1], v1[4], v1[5]), (0x30, 0x82, 0x30, 0x82), "two-byte lengths");
    let mut explicit = v1.clone();
    for at in [2, 6] {
        let len = u16::from_be_bytes([v1[at], v1[at + 1]]) + 5;
        explicit[at..at + 2].copy_from_slice(&len.to_be_bytes());
    }
    explicit.splice(8..8, [0xA0, 0x03, 0x02, 0x01, 0x00]);
    let row = pkix::check(&Object { source: "explicit v1".into(), kind: Some(Kind::Certificate), der: Ok(explicit) });
    let failure = row.result.unwrap_err();
    assert!(!failure.decoded && failure.reason.contains("DEFAULT"), "{failure:?}");
    assert_eq!(failure.offset, Some(8), "{failure:?}");

    // A certificate cut short, and PEM that is not base64.
    let row =
        pkix::check(&Object { source: "cut".into(), kind: Some(Kind::Certificate), der: Ok(der[..200].to_vec()) });
    assert_eq!(row.result.unwrap_err().offset, Some(1), "the outer length runs past the end");
    let pem = dir.0.join("bad.pem");
    std::fs::write(&pem, "-----BEGIN CERTIFICATE-----\nMII*\n-----END CERTIFICATE-----\n").unwrap();
    let inputs = pkix::read(&[pem]);
    assert_eq!((inputs.objects.len(), inputs.objects[0].kind), (1, Some(Kind::Certificate)));
    assert!(inputs.objects[0].source.ends_with("bad.pem:1"), "{}", inputs.objects[0].source);
    assert!(inputs.objects[0].der.as_ref().unwrap_err().contains("invalid base64 character '*'"));
}

#[test]
fn the_trust_store_round_trips() {
    let Some(store) = pkix::trust_store() else {
        eprintln!("no system trust store here: skipped");
        return;
    };
    let inputs = pkix::read(&[store]);
    let rows: Vec<Row> = inputs.objects.iter().map(pkix::check).collect();
    assert!(!rows.is_empty());
    assert_all_ok(&rows);
}
