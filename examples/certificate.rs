//! Reads an X.509 certificate with derived types, prints what it holds, and
//! checks that encoding it again gives back the same bytes.
//!
//! ```text
//! cargo run --example certificate -- [cert.der]
//! ```
//!
//! Without an argument it reads the small certificate kept in the runtime's
//! test data. Names are kept as raw elements (`AnyRef`): the example is about
//! the structure, not about every field's type.

use std::process::ExitCode;

use tavrin::asn1::{AnyRef, BitStringRef, DateTime, IntegerRef, ObjectIdentifier};
use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Enumerated, Sequence};

/// `Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue BIT STRING }`
#[derive(Sequence)]
struct Certificate<'a> {
    tbs_certificate: TbsCertificate<'a>,
    signature_algorithm: AlgorithmIdentifier<'a>,
    signature: BitStringRef<'a>,
}

/// `Version ::= INTEGER { v1(0), v2(1), v3(2) }`
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
enum Version {
    V1 = 0,
    V2 = 1,
    V3 = 2,
}

fn v1() -> Version {
    Version::V1
}

fn not_critical() -> bool {
    false
}

/// `TBSCertificate`, with the version `[0] EXPLICIT Version DEFAULT v1` and the
/// extensions `[3] EXPLICIT Extensions OPTIONAL`.
#[derive(Sequence)]
struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    version: Version,
    serial_number: IntegerRef<'a>,
    signature: AlgorithmIdentifier<'a>,
    issuer: AnyRef<'a>,
    validity: Validity,
    subject: AnyRef<'a>,
    subject_public_key_info: SubjectPublicKeyInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    issuer_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")]
    subject_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "3", optional = "true")]
    extensions: Option<Vec<Extension<'a>>>,
}

#[derive(Sequence)]
struct AlgorithmIdentifier<'a> {
    algorithm: ObjectIdentifier,
    parameters: Option<AnyRef<'a>>,
}

#[derive(Sequence)]
struct Validity {
    not_before: Time,
    not_after: Time,
}

/// `Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }`
#[derive(Choice, Clone, Copy)]
enum Time {
    #[asn1(type = "UTCTime")]
    Utc(DateTime),
    #[asn1(type = "GeneralizedTime")]
    General(DateTime),
}

impl Time {
    fn text(&self) -> String {
        let (t, kind) = match self {
            Time::Utc(t) => (t, "UTCTime"),
            Time::General(t) => (t, "GeneralizedTime"),
        };
        format!(
            "{:04}-{:02}-{:02} {:02}:{:02}:{:02} ({kind})",
            t.year(),
            t.month(),
            t.day(),
            t.hour(),
            t.minute(),
            t.second()
        )
    }
}

#[derive(Sequence)]
struct SubjectPublicKeyInfo<'a> {
    algorithm: AlgorithmIdentifier<'a>,
    subject_public_key: BitStringRef<'a>,
}

/// `Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }`
#[derive(Sequence)]
struct Extension<'a> {
    extn_id: ObjectIdentifier,
    #[asn1(default = "not_critical")]
    critical: bool,
    #[asn1(type = "OCTET STRING")]
    extn_value: &'a [u8],
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect::<Vec<_>>().join(":")
}

fn show(der: &[u8]) -> tavrin::Result<bool> {
    let cert = Certificate::from_der(der)?;
    let tbs = &cert.tbs_certificate;
    println!("version:             {:?}", tbs.version);
    println!("serial number:       {}", hex(tbs.serial_number.as_bytes()));
    println!("signature algorithm: {}", cert.signature_algorithm.algorithm);
    println!("public key:          {}", tbs.subject_public_key_info.algorithm.algorithm);
    println!("issuer:              {} bytes", tbs.issuer.value().len());
    println!("subject:             {} bytes", tbs.subject.value().len());
    println!("not before:          {}", tbs.validity.not_before.text());
    println!("not after:           {}", tbs.validity.not_after.text());
    for ext in tbs.extensions.iter().flatten() {
        let critical = if ext.critical { " (critical)" } else { "" };
        println!("extension:           {}{critical}, {} bytes", ext.extn_id, ext.extn_value.len());
    }
    println!("signature:           {} bits", cert.signature.bit_len());

    let again = cert.to_der()?;
    let same = again == der;
    println!(
        "re-encoded:          {} bytes, {}",
        again.len(),
        if same { "identical to the input" } else { "DIFFERENT from the input" }
    );
    Ok(same)
}

fn main() -> ExitCode {
    let path = std::env::args()
        .nth(1)
        .unwrap_or_else(|| concat!(env!("CARGO_MANIFEST_DIR"), "/runtime/tests/data/cert.der").to_string());
    let der = match std::fs::read(&path) {
        Ok(der) => der,
        Err(e) => {
            eprintln!("cannot read {path}: {e}");
            return ExitCode::FAILURE;
        }
    };
    println!("{path}");
    match show(&der) {
        Ok(true) => ExitCode::SUCCESS,
        Ok(false) => ExitCode::FAILURE,
        Err(e) => {
            eprintln!("not a DER certificate: {e}");
            ExitCode::FAILURE
        }
    }
}
