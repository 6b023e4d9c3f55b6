//! Reads X.509 certificates, CRLs, PKCS#10 requests and PKCS#8 private keys
//! (PEM or DER) with the derived types of [`types`], and the files kept
//! beside them with those of [`cms`], [`pkcs12`], [`pkcs8`], [`ocsp`] and
//! [`tsp`] (their rows are made in [`family`]); decodes every part that has
//! a type (names, extensions, keys, signed attributes, bags), checks that
//! each re-encodes to the bytes it came from, and reports one row per object.

pub mod cms;
pub mod family;
pub mod ocsp;
pub mod oids;
pub mod pkcs12;
pub mod pkcs8;
pub mod tsp;
pub mod types;

use std::fmt::Write as _;
use std::path::{Path, PathBuf};

use tavrin::asn1::{
    AnyRef, BitStringRef, BmpStringRef, GeneralizedTime, Ia5StringRef, IntegerRef, NumericStringRef, ObjectIdentifier,
    OctetStringRef, VisibleStringRef,
};
use tavrin::{Choice, Decode, Encode};

use oids::*;
use types::*;

/// The kinds of object read.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Kind {
    Certificate,
    Crl,
    Request,
    PrivateKey,
    /// A ContentInfo: signed (a `.p7b` bundle too), enveloped, encrypted,
    /// digested or plain data.
    Message,
    /// A ContentInfo whose signed content is a TSTInfo.
    TimeStampToken,
    Pfx,
    EncryptedKey,
    OcspRequest,
    OcspResponse,
    TimeStampRequest,
    TimeStampReply,
}

impl Kind {
    /// The kinds tried, in this order, on an object without a PEM label (a
    /// time-stamp token is read as a message and told apart by its content).
    pub const ALL: [Kind; 11] = [
        Kind::Certificate,
        Kind::Crl,
        Kind::Request,
        Kind::PrivateKey,
        Kind::Message,
        Kind::Pfx,
        Kind::EncryptedKey,
        Kind::OcspRequest,
        Kind::OcspResponse,
        Kind::TimeStampRequest,
        Kind::TimeStampReply,
    ];

    /// The name in the table.
    pub fn name(self) -> &'static str {
        match self {
            Kind::Certificate => "cert",
            Kind::Crl => "crl",
            Kind::Request => "csr",
            Kind::PrivateKey => "key",
            Kind::Message => "cms",
            Kind::TimeStampToken => "tst",
            Kind::Pfx => "p12",
            Kind::EncryptedKey => "ekey",
            Kind::OcspRequest => "oreq",
            Kind::OcspResponse => "ocsp",
            Kind::TimeStampRequest => "tsq",
            Kind::TimeStampReply => "tsr",
        }
    }

    fn singular(self) -> &'static str {
        match self {
            Kind::Certificate => "a certificate",
            Kind::Crl => "a CRL",
            Kind::Request => "a request",
            Kind::PrivateKey => "a private key",
            Kind::Message => "a CMS message",
            Kind::TimeStampToken => "a time-stamp token",
            Kind::Pfx => "a PKCS#12 file",
            Kind::EncryptedKey => "an encrypted private key",
            Kind::OcspRequest => "an OCSP request",
            Kind::OcspResponse => "an OCSP response",
            Kind::TimeStampRequest => "a time-stamp request",
            Kind::TimeStampReply => "a time-stamp reply",
        }
    }

    fn plural(self) -> &'static str {
        match self {
            Kind::Certificate => "certificates",
            Kind::Crl => "CRLs",
            Kind::Request => "requests",
            Kind::PrivateKey => "private keys",
            Kind::Message => "CMS messages",
            Kind::TimeStampToken => "time-stamp tokens",
            Kind::Pfx => "PKCS#12 files",
            Kind::EncryptedKey => "encrypted private keys",
            Kind::OcspRequest => "OCSP requests",
            Kind::OcspResponse => "OCSP responses",
            Kind::TimeStampRequest => "time-stamp requests",
            Kind::TimeStampReply => "time-stamp replies",
        }
    }

    /// The kind a PEM label announces, if it is one of ours.
    pub fn from_label(label: &str) -> Option<Kind> {
        match label {
            "CERTIFICATE" | "X509 CERTIFICATE" => Some(Kind::Certificate),
            "X509 CRL" => Some(Kind::Crl),
            "CERTIFICATE REQUEST" | "NEW CERTIFICATE REQUEST" => Some(Kind::Request),
            "PRIVATE KEY" => Some(Kind::PrivateKey),
            "PKCS7" | "CMS" => Some(Kind::Message),
            "ENCRYPTED PRIVATE KEY" => Some(Kind::EncryptedKey),
            _ => None,
        }
    }
}

/// One object to check: where it is, its kind when a PEM label says it, and
/// its DER bytes (or why there are none).
pub struct Object {
    pub source: String,
    pub kind: Option<Kind>,
    pub der: Result<Vec<u8>, String>,
}

/// Why an object failed: the byte offset into its DER where that is known,
/// and a reason that holds of the bytes.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Failure {
    pub offset: Option<usize>,
    pub reason: String,
    /// Whether everything decoded and only the re-encoding differed.
    pub decoded: bool,
}

/// One row of the table.
#[derive(Clone, Debug)]
pub struct Row {
    pub source: String,
    /// The kind read; for an object of unknown kind that no type decodes, the
    /// kind whose decoding got furthest.
    pub kind: Option<Kind>,
    pub name: String,
    pub not_after: String,
    pub key: String,
    /// Extensions by short name, `!` marking critical ones.
    pub extensions: Vec<String>,
    pub result: Result<(), Failure>,
}

impl Row {
    fn new(object: &Object, kind: Option<Kind>) -> Row {
        Row {
            source: object.source.clone(),
            kind,
            name: String::new(),
            not_after: String::new(),
            key: String::new(),
            extensions: Vec::new(),
            result: Ok(()),
        }
    }

    pub fn decoded(&self) -> bool {
        self.result.as_ref().map_or_else(|f| f.decoded, |()| true)
    }

    pub fn status(&self) -> String {
        match &self.result {
            Ok(()) => "ok".to_string(),
            Err(Failure { offset: Some(offset), reason, .. }) => format!("FAILED at byte {offset}: {reason}"),
            Err(Failure { offset: None, reason, .. }) => format!("FAILED: {reason}"),
        }
    }
}

// ---------------------------------------------------------------------------
// Decoding with positions relative to the whole object

/// Offset of `part` inside `whole`, which it borrows from.
fn offset_in(part: &[u8], whole: &[u8]) -> usize {
    (part.as_ptr() as usize).wrapping_sub(whole.as_ptr() as usize).min(whole.len())
}

/// The row's text of a decode error: what is wrong and, where the error
/// passed through derived types, in which field
/// (`Certificate.tbs_certificate.extensions[2].extn_value`).
fn failure(e: tavrin::Error, base: usize, what: &str) -> Failure {
    let mut reason = e.kind().to_string();
    if !what.is_empty() {
        reason = format!("{reason} (in {what})");
    }
    if let Some(path) = e.path() {
        reason = format!("{reason} in {path}");
    }
    Failure { offset: e.position().map(|p| base + p.as_usize()), reason, decoded: false }
}

/// Checks that `value` encodes to exactly `der`, which starts at `base`.
fn same_encoding<T: Encode>(value: &T, der: &[u8], base: usize, what: &str) -> Result<(), Failure> {
    let again = value.to_der().map_err(|e| Failure {
        offset: None,
        reason: format!("decoded, but does not encode again: {e} (in {what})"),
        decoded: true,
    })?;
    if again == der {
        return Ok(());
    }
    Err(Failure {
        offset: Some(base + divergence(der, &again)),
        reason: format!("decoded, but the input is not in DER form here: it re-encodes differently (in {what})"),
        decoded: true,
    })
}

/// Offset in `input` of the innermost element where `again`, its
/// re-encoding, differs from it: walks both as trees of elements, past equal
/// ones, into constructed ones of the same tag whose content differs.
fn divergence(input: &[u8], again: &[u8]) -> usize {
    let element = |bytes: &[u8], at: usize| -> Option<(tavrin::Tag, usize, usize)> {
        let rest = bytes.get(at..)?;
        let (header, header_len) = tavrin::Header::parse(rest, tavrin::Length::ZERO).ok()?;
        let start = at + header_len.as_usize();
        Some((header.tag, start, start + header.length.as_usize()))
    };
    let (mut i, mut j) = (0, 0);
    while let (Some((tag_a, start_a, end_a)), Some((tag_b, start_b, end_b))) = (element(input, i), element(again, j)) {
        if input.get(i..end_a) == again.get(j..end_b) {
            (i, j) = (end_a, end_b);
            continue;
        }
        if tag_a == tag_b && tag_a.is_constructed() {
            if let (Some(a), Some(b)) = (input.get(start_a..end_a), again.get(start_b..end_b)) {
                return start_a + divergence(a, b);
            }
        }
        break;
    }
    i
}

/// Decodes `bytes`, a part of `whole`, as a `T` and checks its re-encoding;
/// errors name offsets into `whole`.
fn decode_in<'a, T: Decode<'a> + Encode>(bytes: &'a [u8], whole: &[u8], what: &str) -> Result<T, Failure> {
    decode_at(bytes, offset_in(bytes, whole), what)
}

/// Decodes `bytes`, which start at offset `base` of the object, as a `T` and
/// checks its re-encoding.
fn decode_at<'a, T: Decode<'a> + Encode>(bytes: &'a [u8], base: usize, what: &str) -> Result<T, Failure> {
    let value = T::from_der(bytes).map_err(|e| failure(e, base, what))?;
    same_encoding(&value, bytes, base, what)?;
    Ok(value)
}

// ---------------------------------------------------------------------------
// Names

/// Runs `f` over the whole element (tag, length, content) of `any`, whose
/// content lies in `whole`, with the offset of the element in `whole`.
fn with_element<T>(
    any: &AnyRef<'_>,
    whole: &[u8],
    what: &str,
    f: impl FnOnce(&[u8], usize) -> Result<T, Failure>,
) -> Result<T, Failure> {
    let content = offset_in(any.value(), whole);
    let element = any.to_der().map_err(|e| failure(e, content, what))?;
    f(&element, content.saturating_sub(element.len() - any.value().len()))
}

/// The text of a string kept as ANY, as `decode` (which checks it) gives it.
fn string_text(
    any: &AnyRef<'_>,
    whole: &[u8],
    what: &str,
    decode: impl FnOnce(&[u8]) -> tavrin::Result<String>,
) -> Result<String, Failure> {
    with_element(any, whole, what, |element, base| decode(element).map_err(|e| failure(e, base, what)))
}

const ATTRIBUTE_NAMES: &[(ObjectIdentifier, &str)] = &[
    (ObjectIdentifier::from_dotted("2.5.4.3"), "CN"),
    (ObjectIdentifier::from_dotted("2.5.4.6"), "C"),
    (ObjectIdentifier::from_dotted("2.5.4.7"), "L"),
    (ObjectIdentifier::from_dotted("2.5.4.8"), "ST"),
    (ObjectIdentifier::from_dotted("2.5.4.10"), "O"),
    (ObjectIdentifier::from_dotted("2.5.4.11"), "OU"),
    (ObjectIdentifier::from_dotted("2.5.4.5"), "serialNumber"),
    (ObjectIdentifier::from_dotted("2.5.4.97"), "organizationIdentifier"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.1"), "emailAddress"),
    (ObjectIdentifier::from_dotted("0.9.2342.19200300.100.1.25"), "DC"),
];

/// The name of `oid` in `table`, or its dotted text where it has none.
fn name_in(table: &[(ObjectIdentifier, &str)], oid: &ObjectIdentifier) -> String {
    table.iter().find(|(o, _)| o == oid).map_or_else(|| oid.to_string(), |(_, name)| name.to_string())
}

/// Decodes every string in `name` (checking its repertoire) and gives the
/// last common name, or the whole name where it has none.
fn name_text(name: &Name<'_>, whole: &[u8], what: &str) -> Result<String, Failure> {
    let mut parts = Vec::new();
    let mut common_name = None;
    for rdn in name {
        for atv in rdn.iter() {
            let value = &atv.value;
            let text = match value.tag() {
                tavrin::Tag::Ia5String => {
                    Some(string_text(value, whole, what, |e| Ok(Ia5StringRef::from_der(e)?.to_string()))?)
                }
                tavrin::Tag::VisibleString => {
                    Some(string_text(value, whole, what, |e| Ok(VisibleStringRef::from_der(e)?.to_string()))?)
                }
                tavrin::Tag::NumericString => {
                    Some(string_text(value, whole, what, |e| Ok(NumericStringRef::from_der(e)?.to_string()))?)
                }
                tag if DirectoryString::can_decode(tag) => {
                    Some(string_text(value, whole, what, |e| Ok(DirectoryString::from_der(e)?.text()))?)
                }
                _ => None,
            };
            let text = text.unwrap_or_else(|| format!("#{}", hex(value.value())));
            let short = name_in(ATTRIBUTE_NAMES, &atv.oid);
            if short == "CN" {
                common_name = Some(text.clone());
            }
            parts.push(format!("{short}={text}"));
        }
    }
    Ok(common_name.unwrap_or_else(|| if parts.is_empty() { "(empty name)".to_string() } else { parts.join(", ") }))
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().fold(String::new(), |mut s, b| {
        let _ = write!(s, "{b:02x}");
        s
    })
}

// ---------------------------------------------------------------------------
// Times, keys and extensions

fn date(time: &Time) -> String {
    let t = match time {
        Time::Utc(t) => t.to_date_time(),
        Time::General(t) => t.to_date_time(),
    };
    format!("{:04}-{:02}-{:02}", t.year(), t.month(), t.day())
}

const CURVES: &[(ObjectIdentifier, &str)] = &[
    (ObjectIdentifier::from_dotted("1.2.840.10045.3.1.7"), "P-256"),
    (ObjectIdentifier::from_dotted("1.3.132.0.34"), "P-384"),
    (ObjectIdentifier::from_dotted("1.3.132.0.35"), "P-521"),
    (ObjectIdentifier::from_dotted("1.3.132.0.10"), "secp256k1"),
    (ObjectIdentifier::from_dotted("1.2.840.10045.3.1.1"), "P-192"),
    (ObjectIdentifier::from_dotted("1.3.132.0.33"), "P-224"),
];

/// Bits of an unsigned big-endian INTEGER.
fn bits(integer: &IntegerRef<'_>) -> usize {
    let bytes = integer.as_bytes();
    let Some(first) = bytes.iter().position(|&b| b != 0) else { return 0 };
    (bytes.len() - first) * 8 - bytes[first].leading_zeros() as usize
}

/// The key algorithm by name, with the RSA modulus size or the EC curve;
/// `public_key` is the subjectPublicKey, if the object has one.
fn key_name(
    algorithm: &AlgorithmIdentifier<'_>,
    public_key: Option<&BitStringRef<'_>>,
    whole: &[u8],
) -> Result<String, Failure> {
    let oid = algorithm.algorithm;
    Ok(match oid {
        RSA_ENCRYPTION | RSASSA_PSS => {
            let name = if oid == RSA_ENCRYPTION { "RSA" } else { "RSA-PSS" };
            match public_key.and_then(|k| k.as_bytes()) {
                Some(bytes) => {
                    let key: RsaPublicKey<'_> = decode_in(bytes, whole, "RSA public key")?;
                    format!("{name}-{}", bits(&key.modulus))
                }
                None => name.to_string(),
            }
        }
        EC_PUBLIC_KEY => {
            let curve = match &algorithm.parameters {
                Some(any) if any.tag() == tavrin::Tag::ObjectIdentifier => {
                    let curve: ObjectIdentifier =
                        any.decode_as().map_err(|e| failure(e, offset_in(any.value(), whole), "EC curve"))?;
                    name_in(CURVES, &curve)
                }
                _ => "explicit curve".to_string(),
            };
            format!("EC {curve}")
        }
        X25519 => "X25519".to_string(),
        X448 => "X448".to_string(),
        ED25519 => "Ed25519".to_string(),
        ED448 => "Ed448".to_string(),
        DSA => "DSA".to_string(),
        DH_KEY_AGREEMENT | DH_PUBLIC_NUMBER => "DH".to_string(),
        _ => oid.to_string(),
    })
}

const EXTENSIONS: &[(ObjectIdentifier, &str)] = &[
    (ObjectIdentifier::from_dotted("2.5.29.14"), "ski"),
    (ObjectIdentifier::from_dotted("2.5.29.15"), "ku"),
    (ObjectIdentifier::from_dotted("2.5.29.16"), "pkup"),
    (ObjectIdentifier::from_dotted("2.5.29.17"), "san"),
    (ObjectIdentifier::from_dotted("2.5.29.18"), "ian"),
    (ObjectIdentifier::from_dotted("2.5.29.19"), "bc"),
    (ObjectIdentifier::from_dotted("2.5.29.20"), "crlnum"),
    (ObjectIdentifier::from_dotted("2.5.29.21"), "reason"),
    (ObjectIdentifier::from_dotted("2.5.29.24"), "invdate"),
    (ObjectIdentifier::from_dotted("2.5.29.27"), "deltacrl"),
    (ObjectIdentifier::from_dotted("2.5.29.30"), "nc"),
    (ObjectIdentifier::from_dotted("2.5.29.31"), "crldp"),
    (ObjectIdentifier::from_dotted("2.5.29.32"), "cp"),
    (ObjectIdentifier::from_dotted("2.5.29.35"), "aki"),
    (ObjectIdentifier::from_dotted("2.5.29.36"), "pc"),
    (ObjectIdentifier::from_dotted("2.5.29.37"), "eku"),
    (ObjectIdentifier::from_dotted("2.5.29.46"), "freshest"),
    (ObjectIdentifier::from_dotted("2.5.29.54"), "inhibitany"),
    (ObjectIdentifier::from_dotted("1.3.6.1.5.5.7.1.1"), "aia"),
    (ObjectIdentifier::from_dotted("2.16.840.1.113730.1.1"), "nscerttype"),
    (ObjectIdentifier::from_dotted("2.16.840.1.113730.1.13"), "nscomment"),
    (ObjectIdentifier::from_dotted("1.3.6.1.4.1.311.21.1"), "mscaversion"),
    (ObjectIdentifier::from_dotted("1.3.6.1.4.1.311.20.2"), "mstemplate"),
];

/// Decodes the value of `ext` with its type, if it has one here, and gives
/// its short name (the OID for extensions without a type here).
fn extension(ext: &Extension<'_>, whole: &[u8]) -> Result<String, Failure> {
    let Some((_, short)) = EXTENSIONS.iter().find(|(o, _)| *o == ext.extn_id) else {
        return Ok(format!("{}{}", ext.extn_id, if ext.critical { "!" } else { "" }));
    };
    let what = format!("extension {short}");
    let value = ext.extn_value;
    let decoded = match *short {
        "ski" => decode_in::<OctetStringRef<'_>>(value, whole, &what).map(|_| ()),
        "ku" | "nscerttype" => decode_in::<BitStringRef<'_>>(value, whole, &what).map(|_| ()),
        "pkup" => decode_in::<PrivateKeyUsagePeriod>(value, whole, &what).map(|_| ()),
        "san" | "ian" => decode_in::<GeneralNames<'_>>(value, whole, &what).map(|_| ()),
        "bc" => decode_in::<BasicConstraints>(value, whole, &what).map(|_| ()),
        "crlnum" | "deltacrl" | "mscaversion" => decode_in::<IntegerRef<'_>>(value, whole, &what).map(|_| ()),
        "reason" => decode_in::<CrlReason>(value, whole, &what).map(|_| ()),
        "invdate" => decode_in::<GeneralizedTime>(value, whole, &what).map(|_| ()),
        "nc" => decode_in::<NameConstraints<'_>>(value, whole, &what).map(|_| ()),
        "crldp" | "freshest" => decode_in::<Vec<DistributionPoint<'_>>>(value, whole, &what).map(|_| ()),
        "cp" => decode_in::<Vec<PolicyInformation<'_>>>(value, whole, &what).and_then(|policies| {
            policies
                .iter()
                .flat_map(|p| p.policy_qualifiers.iter().flatten())
                .try_for_each(|q| qualifier(q, whole, &what))
        }),
        "aki" => decode_in::<AuthorityKeyIdentifier<'_>>(value, whole, &what).map(|_| ()),
        "pc" => decode_in::<PolicyConstraints>(value, whole, &what).map(|_| ()),
        "eku" => decode_in::<Vec<ObjectIdentifier>>(value, whole, &what).map(|_| ()),
        "inhibitany" => decode_in::<u32>(value, whole, &what).map(|_| ()),
        "aia" => decode_in::<Vec<AccessDescription<'_>>>(value, whole, &what).map(|_| ()),
        "mstemplate" => decode_in::<BmpStringRef<'_>>(value, whole, &what).map(|_| ()),
        "nscomment" => decode_in::<tavrin::asn1::Ia5StringRef<'_>>(value, whole, &what).map(|_| ()),
        _ => Ok(()),
    };
    decoded?;
    Ok(format!("{short}{}", if ext.critical { "!" } else { "" }))
}

/// Decodes a policy qualifier by its id: a CPS pointer or a user notice.
fn qualifier(info: &PolicyQualifierInfo<'_>, whole: &[u8], what: &str) -> Result<(), Failure> {
    let what = format!("policy qualifier, {what}");
    match info.policy_qualifier_id {
        CPS => with_element(&info.qualifier, whole, &what, |element, base| {
            decode_at::<Ia5StringRef<'_>>(element, base, &what).map(|_| ())
        }),
        USER_NOTICE => with_element(&info.qualifier, whole, &what, |element, base| {
            decode_at::<UserNotice<'_>>(element, base, &what).map(|_| ())
        }),
        _ => Ok(()),
    }
}

fn extensions(list: Option<&Vec<Extension<'_>>>, whole: &[u8]) -> Result<Vec<String>, Failure> {
    list.into_iter().flatten().map(|ext| extension(ext, whole)).collect()
}

// ---------------------------------------------------------------------------
// The four kinds

fn certificate(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let cert = Certificate::from_der(der).map_err(|e| failure(e, 0, ""))?;
    certificate_fields(&cert, der, row)?;
    same_encoding(&cert, der, 0, "certificate")
}

/// Decodes the parts of `cert` into `row`; `der` is the whole object, which
/// `cert` borrows from (a certificate, or a message that carries it).
fn certificate_fields(cert: &Certificate<'_>, der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let tbs = &cert.tbs_certificate;
    name_text(&tbs.issuer, der, "issuer")?;
    row.name = name_text(&tbs.subject, der, "subject")?;
    row.not_after = date(&tbs.validity.not_after);
    let spki = &tbs.subject_public_key_info;
    row.key = key_name(&spki.algorithm, Some(&spki.subject_public_key), der)?;
    if tbs.version == Version::V1 {
        row.extensions.push("(v1)".to_string());
    }
    row.extensions.extend(extensions(tbs.extensions.as_ref(), der)?);
    Ok(())
}

fn crl(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let list = CertificateList::from_der(der).map_err(|e| failure(e, 0, ""))?;
    crl_fields(&list, der, row)?;
    same_encoding(&list, der, 0, "CRL")
}

/// Decodes the parts of `list` into `row`; `der` is the whole object, which
/// `list` borrows from.
fn crl_fields(list: &CertificateList<'_>, der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let tbs = &list.tbs_cert_list;
    row.name = name_text(&tbs.issuer, der, "issuer")?;
    row.not_after = tbs.next_update.as_ref().map_or("-".to_string(), date);
    row.key = "-".to_string();
    row.extensions = extensions(tbs.crl_extensions.as_ref(), der)?;
    let revoked = tbs.revoked_certificates.as_deref().unwrap_or_default();
    for entry in revoked {
        extensions(entry.crl_entry_extensions.as_ref(), der)?;
    }
    row.extensions.push(format!("({} revoked)", revoked.len()));
    Ok(())
}

fn request(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let csr = CertificationRequest::from_der(der).map_err(|e| failure(e, 0, ""))?;
    let info = &csr.certification_request_info;
    row.name = name_text(&info.subject, der, "subject")?;
    row.not_after = "-".to_string();
    row.key = key_name(&info.subject_pk_info.algorithm, Some(&info.subject_pk_info.subject_public_key), der)?;
    for attribute in info.attributes.iter() {
        if attribute.attr_type != EXTENSION_REQUEST {
            row.extensions.push(format!("attr {}", attribute.attr_type));
            continue;
        }
        for value in attribute.values.iter() {
            let content = offset_in(value.value(), der);
            let list: Vec<Extension<'_>> = value.decode_as().map_err(|e| failure(e, content, "extension request"))?;
            row.extensions.extend(extensions(Some(&list), der)?);
        }
    }
    same_encoding(&csr, der, 0, "request")
}

fn private_key(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let key = OneAsymmetricKey::from_der(der).map_err(|e| failure(e, 0, ""))?;
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    let algorithm = &key.private_key_algorithm;
    row.key = key_name(algorithm, None, der)?;
    let what = "private key";
    match algorithm.algorithm {
        RSA_ENCRYPTION | RSASSA_PSS => {
            let rsa: RsaPrivateKey<'_> = decode_in(key.private_key, der, what)?;
            row.key = format!("{}-{}", row.key, bits(&rsa.modulus));
        }
        EC_PUBLIC_KEY => {
            decode_in::<EcPrivateKey<'_>>(key.private_key, der, what)?;
        }
        // CurvePrivateKey ::= OCTET STRING (RFC 8410)
        X25519 | X448 | ED25519 | ED448 => {
            decode_in::<OctetStringRef<'_>>(key.private_key, der, what)?;
        }
        _ => {}
    }
    if key.public_key.is_some() {
        row.extensions.push("(public key)".to_string());
    }
    same_encoding(&key, der, 0, "private key")
}

fn check_as(kind: Kind, der: &[u8], row: &mut Row) -> Result<(), Failure> {
    match kind {
        Kind::Certificate => certificate(der, row),
        Kind::Crl => crl(der, row),
        Kind::Request => request(der, row),
        Kind::PrivateKey => private_key(der, row),
        Kind::Message | Kind::TimeStampToken => family::message(der, row),
        Kind::Pfx => family::pfx(der, row),
        Kind::EncryptedKey => family::encrypted_key(der, row),
        Kind::OcspRequest => family::ocsp_request(der, row),
        Kind::OcspResponse => family::ocsp_response(der, row),
        Kind::TimeStampRequest => family::time_stamp_request(der, row),
        Kind::TimeStampReply => family::time_stamp_reply(der, row),
    }
}

/// Checks one object: as the kind its label names, or else as each kind in
/// turn, the first that decodes winning. When none does, the row reports the
/// kind whose decoding got furthest into the bytes, or no kind when none got
/// past the first two fields of the outer element (see [`of_no_kind`]).
pub fn check(object: &Object) -> Row {
    let der = match &object.der {
        Ok(der) => der,
        Err(reason) => {
            let mut row = Row::new(object, object.kind);
            row.result = Err(Failure { offset: None, reason: reason.clone(), decoded: false });
            return row;
        }
    };
    if let Some(kind) = object.kind {
        let mut row = Row::new(object, Some(kind));
        row.result = check_as(kind, der, &mut row);
        return row;
    }
    let mut best: Option<Row> = None;
    for kind in Kind::ALL {
        let mut row = Row::new(object, Some(kind));
        row.result = check_as(kind, der, &mut row);
        if row.decoded() {
            return row;
        }
        let reach = |r: &Row| r.result.as_ref().err().and_then(|f| f.offset).unwrap_or(0);
        if best.as_ref().is_none_or(|b| reach(&row) > reach(b)) {
            best = Some(row);
        }
    }
    let mut row = best.unwrap_or_else(|| Row::new(object, None));
    if let Err(failure) = &mut row.result {
        if at_a_field(der, failure.offset.unwrap_or(0)) {
            // No type read past the first fields: no kind is likelier than another.
            row.kind = None;
            failure.reason = format!("of no kind read here: {}", failure.reason);
        } else {
            let kind = row.kind.map_or("", |k| k.singular());
            failure.reason = format!("read as {kind} (the type that read furthest): {}", failure.reason);
        }
    }
    row
}

/// Whether `offset` is in the header of the outer element of `der`, or at
/// or in a primitive one of its first two fields: where a type that has read
/// no more than a field of its own stops on bytes of another kind. A type
/// that failed later (inside a constructed field, or at the third field or
/// after) has read enough to name the kind.
fn at_a_field(der: &[u8], offset: usize) -> bool {
    let element = |at: usize| {
        let (header, len) = tavrin::Header::parse(der.get(at..)?, tavrin::Length::ZERO).ok()?;
        Some((header.tag.is_constructed(), at + len.as_usize(), at + len.as_usize() + header.length.as_usize()))
    };
    let Some((_, mut at, end)) = element(0) else { return true };
    if offset <= at {
        return true;
    }
    for _ in 0..2 {
        let Some((constructed, _, next)) = element(at).filter(|_| at < end) else { return true };
        if offset < next {
            return offset == at || !constructed;
        }
        at = next;
    }
    false
}

/// Whether `row`, made by [`check`] from `object`, is of no kind read here:
/// DER without a PEM label that no type reads past its first two fields.
/// Such an object is listed as skipped (see [`skipped_note`]), not failed.
pub fn of_no_kind(object: &Object, row: &Row) -> bool {
    object.kind.is_none() && object.der.is_ok() && row.kind.is_none() && row.result.is_err()
}

/// The note for an object of no kind: its first tag, and the first tag
/// inside it.
pub fn skipped_note(object: &Object) -> String {
    let der = object.der.as_deref().unwrap_or_default();
    let tag_at = |at: usize| {
        der.get(at..)
            .and_then(|rest| tavrin::Header::parse(rest, tavrin::Length::ZERO).ok())
            .map(|(header, len)| (header.tag, at + len.as_usize()))
    };
    let what = match tag_at(0) {
        Some((outer, first)) if outer.is_constructed() && first < der.len() => match tag_at(first) {
            Some((inner, _)) => format!("{outer} starting with {inner}"),
            None => outer.to_string(),
        },
        Some((outer, _)) => outer.to_string(),
        None => "no DER element".to_string(),
    };
    format!("{}: of no kind read here ({what})", object.source)
}

/// Checks every object of `inputs`: the rows, and the notes on the objects
/// of no kind read here, which get no row.
pub fn check_all(inputs: &Inputs) -> (Vec<Row>, Vec<String>) {
    let mut rows = Vec::new();
    let mut skipped = inputs.skipped.clone();
    for object in &inputs.objects {
        let row = check(object);
        if of_no_kind(object, &row) {
            skipped.push(skipped_note(object));
        } else {
            rows.push(row);
        }
    }
    (rows, skipped)
}

// ---------------------------------------------------------------------------
// Inputs

/// The usual places of the system's trust store, in the order tried.
pub const TRUST_STORES: &[&str] = &[
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/ca-bundle.pem",
    "/etc/ssl/cert.pem",
    "/usr/local/share/certs/ca-root-nss.crt",
    "/usr/local/etc/ssl/cert.pem",
    "/etc/ssl/certs",
];

/// The first trust store that exists, if any.
pub fn trust_store() -> Option<PathBuf> {
    TRUST_STORES.iter().map(PathBuf::from).find(|p| p.exists())
}

/// What reading the inputs gave: the objects, and notes on what was passed
/// over (blocks of other PEM types, files that are neither PEM nor DER).
#[derive(Default)]
pub struct Inputs {
    pub objects: Vec<Object>,
    pub skipped: Vec<String>,
}

/// Reads files and folders (recursively, each file once). A file named on
/// the command line is read as DER when it has no PEM block; files found in
/// folders only when they look like DER (one SEQUENCE element).
pub fn read(paths: &[PathBuf]) -> Inputs {
    let mut inputs = Inputs::default();
    let mut seen = std::collections::BTreeSet::new();
    for path in paths {
        read_path(path, true, &mut seen, &mut inputs);
    }
    inputs
}

/// Whether `bytes` are one SEQUENCE element, as every object read here is.
fn looks_like_der(bytes: &[u8]) -> bool {
    match tavrin::Header::parse(bytes, tavrin::Length::ZERO) {
        Ok((header, header_len)) => {
            header.tag == tavrin::Tag::Sequence && header_len.as_usize() + header.length.as_usize() == bytes.len()
        }
        Err(_) => false,
    }
}

fn read_path(path: &Path, named: bool, seen: &mut std::collections::BTreeSet<PathBuf>, inputs: &mut Inputs) {
    let shown = path.display().to_string();
    if !seen.insert(std::fs::canonicalize(path).unwrap_or_else(|_| path.to_path_buf())) {
        return;
    }
    if path.is_dir() {
        let mut entries: Vec<PathBuf> = match std::fs::read_dir(path) {
            Ok(dir) => dir.filter_map(|e| e.ok().map(|e| e.path())).collect(),
            Err(e) => {
                inputs.objects.push(Object { source: shown, kind: None, der: Err(format!("cannot read folder: {e}")) });
                return;
            }
        };
        entries.sort();
        for entry in entries {
            read_path(&entry, false, seen, inputs);
        }
        return;
    }
    let bytes = match std::fs::read(path) {
        Ok(bytes) => bytes,
        Err(e) => {
            inputs.objects.push(Object { source: shown, kind: None, der: Err(format!("cannot read file: {e}")) });
            return;
        }
    };
    let text = String::from_utf8_lossy(&bytes);
    let mut blocks = tavrin::pem::blocks(&text).peekable();
    if blocks.peek().is_some() {
        for block in blocks {
            // A block that fails is still reported under its label, at its BEGIN line.
            let (label, line, der) = match block {
                Ok(block) => (block.label().to_string(), block.line(), Ok(block.into_der())),
                Err(e) => match e.block() {
                    Some((label, line)) => (label.to_string(), line, Err(e.to_string())),
                    None => (String::new(), e.line().unwrap_or(1), Err(e.to_string())),
                },
            };
            let source = format!("{shown}:{line}");
            match Kind::from_label(&label) {
                Some(kind) => inputs.objects.push(Object { source, kind: Some(kind), der }),
                None if der.is_err() && label.is_empty() => inputs.objects.push(Object { source, kind: None, der }),
                None => inputs.skipped.push(format!("{source}: PEM block \"{label}\" is not a type read here")),
            }
        }
    } else if named || looks_like_der(&bytes) {
        inputs.objects.push(Object { source: shown, kind: None, der: Ok(bytes) });
    } else {
        inputs.skipped.push(format!("{shown}: neither PEM nor DER"));
    }
}

// ---------------------------------------------------------------------------
// Report

/// The table, a heading and one line per row, columns aligned.
pub fn table(rows: &[Row]) -> String {
    let heading = ["kind", "name", "not after", "key", "extensions", "result", "source"].map(String::from);
    let cells: Vec<[String; 7]> = std::iter::once(heading)
        .chain(rows.iter().map(|r| {
            [
                r.kind.map_or("?", Kind::name).to_string(),
                r.name.clone(),
                r.not_after.clone(),
                r.key.clone(),
                r.extensions.join(" "),
                r.status(),
                r.source.clone(),
            ]
        }))
        .collect();
    let caps = [4, 40, 10, 12, 40, 6, 0];
    let mut widths = [0usize; 7];
    for row in &cells {
        for (i, cell) in row.iter().enumerate() {
            widths[i] = widths[i].max(cell.chars().count().min(caps[i]));
        }
    }
    let mut out = String::new();
    for row in &cells {
        let mut line = String::new();
        for (i, cell) in row.iter().enumerate() {
            if i + 1 == row.len() {
                line.push_str(cell);
            } else {
                let _ = write!(line, "{cell:<w$}  ", w = widths[i]);
            }
        }
        out.push_str(line.trim_end());
        out.push('\n');
    }
    out
}

fn count_line(rows: &[&Row]) -> String {
    let decoded = rows.iter().filter(|r| r.decoded()).count();
    let same = rows.iter().filter(|r| r.result.is_ok()).count();
    let n = rows.len();
    format!(
        "{n} object{}: {decoded} decoded, {same} re-encoded byte for byte, {} failed",
        if n == 1 { "" } else { "s" },
        n - same
    )
}

/// The summary: a line per kind when more than one kind was read, then the
/// total with the time taken.
pub fn summary(rows: &[Row], seconds: f64) -> String {
    let mut out = String::new();
    let kinds: Vec<Option<Kind>> = {
        let mut k: Vec<_> = rows.iter().map(|r| r.kind).collect();
        k.sort();
        k.dedup();
        k
    };
    if kinds.len() > 1 {
        for kind in kinds {
            let of_kind: Vec<&Row> = rows.iter().filter(|r| r.kind == kind).collect();
            let label = kind.map_or("unknown", Kind::plural);
            let _ = writeln!(out, "  {label}: {}", count_line(&of_kind));
        }
    }
    let all: Vec<&Row> = rows.iter().collect();
    let _ = write!(out, "{} in {seconds:.3} s", count_line(&all));
    out
}
