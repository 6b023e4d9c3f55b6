//! The rows of the files kept beside certificates: CMS and PKCS#7 messages
//! (a `.p7b` bundle is a SignedData without signers; a time-stamp token one
//! whose content is a TSTInfo), PKCS#12 files, encrypted private keys, OCSP
//! requests and responses, time-stamp requests and replies. Each decodes in
//! full with the types of the sibling modules, plain DER inside OCTET
//! STRINGs too (TSTInfo, unencrypted SafeContents, the basic OCSP response);
//! certificates and CRLs inside are checked as loose ones are, and counted.
//! Encrypted content is listed, not decrypted.

use tavrin::asn1::{AnyRef, BmpStringRef, GeneralizedTime, IntegerRef, ObjectIdentifier, OctetStringRef, SetOf};
use tavrin::{Decode, Encode};

use super::cms::*;
use super::ocsp::*;
use super::oids::*;
use super::pkcs12::*;
use super::pkcs8::*;
use super::tsp::*;
use super::types::{AlgorithmIdentifier, Attribute, Certificate, Extension, GeneralName, OneAsymmetricKey, Time};
use super::{
    certificate_fields, crl_fields, date, decode_in, extensions, failure, hex, key_name, name_in, name_text, offset_in,
    same_encoding, Failure, Kind, Row,
};

/// Names of the algorithms, content types, attributes and bags shown.
const NAMES: &[(ObjectIdentifier, &str)] = &[
    // digests
    (ObjectIdentifier::from_dotted("1.3.14.3.2.26"), "sha1"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.2.1"), "sha256"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.2.2"), "sha384"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.2.3"), "sha512"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.2.4"), "sha224"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.5"), "md5"),
    // HMACs
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.7"), "hmacWithSHA1"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.8"), "hmacWithSHA224"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.9"), "hmacWithSHA256"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.10"), "hmacWithSHA384"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.2.11"), "hmacWithSHA512"),
    // ciphers and key wraps
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.2"), "aes-128-cbc"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.22"), "aes-192-cbc"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.42"), "aes-256-cbc"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.6"), "aes-128-gcm"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.26"), "aes-192-gcm"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.46"), "aes-256-gcm"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.5"), "aes-128-wrap"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.25"), "aes-192-wrap"),
    (ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.1.45"), "aes-256-wrap"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.3.7"), "des-ede3-cbc"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.3.2"), "rc2-cbc"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.3.9"), "pwri-kek"),
    // key transport and agreement
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.1"), "rsaEncryption"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.7"), "rsaes-oaep"),
    (ObjectIdentifier::from_dotted("1.3.133.16.840.63.0.2"), "ecdh-sha1-kdf"),
    (ObjectIdentifier::from_dotted("1.3.132.1.11.0"), "ecdh-sha224-kdf"),
    (ObjectIdentifier::from_dotted("1.3.132.1.11.1"), "ecdh-sha256-kdf"),
    (ObjectIdentifier::from_dotted("1.3.132.1.11.2"), "ecdh-sha384-kdf"),
    (ObjectIdentifier::from_dotted("1.3.132.1.11.3"), "ecdh-sha512-kdf"),
    // signatures
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.11"), "sha256WithRSA"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.12"), "sha384WithRSA"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.13"), "sha512WithRSA"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.5"), "sha1WithRSA"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.10"), "rsassa-pss"),
    (ObjectIdentifier::from_dotted("1.2.840.10045.2.1"), "ecdsa"),
    (ObjectIdentifier::from_dotted("1.2.840.10045.4.3.2"), "ecdsa-sha256"),
    (ObjectIdentifier::from_dotted("1.2.840.10045.4.3.3"), "ecdsa-sha384"),
    (ObjectIdentifier::from_dotted("1.2.840.10045.4.3.4"), "ecdsa-sha512"),
    (ObjectIdentifier::from_dotted("1.3.101.112"), "ed25519"),
    (ObjectIdentifier::from_dotted("1.3.101.113"), "ed448"),
    // password-based encryption
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.5.13"), "pbes2"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.5.12"), "pbkdf2"),
    (ObjectIdentifier::from_dotted("1.3.6.1.4.1.11591.4.11"), "scrypt"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.5.3"), "pbeWithMD5AndDES-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.5.10"), "pbeWithSHA1AndDES-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.5.11"), "pbeWithSHA1AndRC2-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.1"), "pbeWithSHA1And128BitRC4"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.2"), "pbeWithSHA1And40BitRC4"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.3"), "pbeWithSHA1And3-KeyTripleDES-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.4"), "pbeWithSHA1And2-KeyTripleDES-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.5"), "pbeWithSHA1And128BitRC2-CBC"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.1.6"), "pbeWithSHA1And40BitRC2-CBC"),
    // content types
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.1"), "data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.2"), "signed-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.3"), "enveloped-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.4"), "signed-and-enveloped-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.5"), "digested-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.6"), "encrypted-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.1.2"), "authenticated-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.1.4"), "tst-info"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.1.9"), "compressed-data"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.1.23"), "auth-enveloped-data"),
    // attributes
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.3"), "contentType"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.4"), "messageDigest"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.5"), "signingTime"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.15"), "smimeCapabilities"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.20"), "friendlyName"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.21"), "localKeyId"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.2.12"), "signingCertificate"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.2.47"), "signingCertificateV2"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.9.52"), "cmsAlgorithmProtect"),
    // PKCS#12 bags
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.1"), "key"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.2"), "shrouded-key"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.3"), "cert"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.4"), "crl"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.5"), "secret"),
    (ObjectIdentifier::from_dotted("1.2.840.113549.1.12.10.1.6"), "safe-contents"),
];

/// How deep SafeContents bags may nest inside each other (each level is a
/// decode of its own, so the input's nesting limit does not bound them).
const MAX_BAG_DEPTH: usize = 4;

fn name_of(oid: &ObjectIdentifier) -> String {
    name_in(NAMES, oid)
}

/// The whole element (header and content) of `any`, in `whole`, which its
/// content borrows from.
fn element_of<'a>(any: &AnyRef<'a>, whole: &'a [u8]) -> &'a [u8] {
    let content = offset_in(any.value(), whole);
    let header = any.encoded_len().map_or(0, |l| l.as_usize()).saturating_sub(any.value().len());
    whole.get(content.saturating_sub(header)..content + any.value().len()).unwrap_or_default()
}

/// Decodes the element `any` as a `T`, checking its re-encoding.
fn decode_any<'a, T: Decode<'a> + Encode>(any: &AnyRef<'a>, whole: &'a [u8], what: &str) -> Result<T, Failure> {
    decode_in(element_of(any, whole), whole, what)
}

/// The octets of an OCTET STRING kept as ANY (the content of a data
/// ContentInfo, a certificate bag's value).
fn octets<'a>(any: &AnyRef<'a>, whole: &'a [u8], what: &str) -> Result<&'a [u8], Failure> {
    Ok(decode_any::<OctetStringRef<'a>>(any, whole, what)?.as_bytes())
}

/// A serial number in hexadecimal, without the sign octet.
fn serial(integer: &IntegerRef<'_>) -> String {
    let bytes = integer.as_bytes();
    let bytes = if bytes.len() > 1 && bytes[0] == 0 { &bytes[1..] } else { bytes };
    hex(bytes)
}

fn generalized_date(time: &GeneralizedTime) -> String {
    let t = time.to_date_time();
    format!("{:04}-{:02}-{:02}", t.year(), t.month(), t.day())
}

fn general_name(name: &GeneralName<'_>, whole: &[u8], what: &str) -> Result<String, Failure> {
    Ok(match name {
        GeneralName::DirectoryName(name) => name_text(name, whole, what)?,
        GeneralName::DnsName(s) | GeneralName::Rfc822Name(s) | GeneralName::Uri(s) => s.to_string(),
        GeneralName::IpAddress(ip) => hex(ip),
        GeneralName::RegisteredId(oid) => oid.to_string(),
        _ => "(other name)".to_string(),
    })
}

/// Decodes the certificates and CRLs of a set, as loose ones are decoded,
/// and gives their number.
fn certificates_in(certs: &[CertificateChoices<'_>], whole: &[u8]) -> Result<usize, Failure> {
    for choice in certs {
        if let CertificateChoices::Certificate(cert) = choice {
            certificate_fields(cert, whole, &mut scratch())?;
        }
    }
    Ok(certs.len())
}

fn crls_in(crls: &[RevocationInfoChoice<'_>], whole: &[u8]) -> Result<usize, Failure> {
    for choice in crls {
        if let RevocationInfoChoice::Crl(list) = choice {
            crl_fields(list, whole, &mut scratch())?;
        }
    }
    Ok(crls.len())
}

/// A row to collect what a part inside an object would show on its own.
fn scratch() -> Row {
    Row {
        source: String::new(),
        kind: None,
        name: String::new(),
        not_after: String::new(),
        key: String::new(),
        extensions: Vec::new(),
        result: Ok(()),
    }
}

fn plural(n: usize, one: &str, many: &str) -> String {
    format!("{n} {}", if n == 1 { one } else { many })
}

// ---------------------------------------------------------------------------
// Attributes

/// What the attributes said that a row shows.
#[derive(Default)]
struct Attributes {
    signing_time: Option<String>,
    friendly_name: Option<String>,
}

/// Decodes the value of each attribute with its type, where it has one here.
fn attributes(list: &SetOf<Attribute<'_>>, whole: &[u8], what: &str) -> Result<Attributes, Failure> {
    let mut found = Attributes::default();
    for attribute in list {
        let what = format!("{} attribute, {what}", name_of(&attribute.attr_type));
        for value in attribute.values.iter() {
            match attribute.attr_type {
                CONTENT_TYPE => {
                    decode_any::<ObjectIdentifier>(value, whole, &what)?;
                }
                MESSAGE_DIGEST | LOCAL_KEY_ID => {
                    decode_any::<OctetStringRef<'_>>(value, whole, &what)?;
                }
                SIGNING_TIME => {
                    found.signing_time = Some(date(&decode_any::<Time>(value, whole, &what)?));
                }
                SMIME_CAPABILITIES => {
                    decode_any::<Vec<SmimeCapability<'_>>>(value, whole, &what)?;
                }
                SIGNING_CERTIFICATE => {
                    decode_any::<SigningCertificate<'_>>(value, whole, &what)?;
                }
                SIGNING_CERTIFICATE_V2 => {
                    decode_any::<SigningCertificateV2<'_>>(value, whole, &what)?;
                }
                ALGORITHM_PROTECTION => {
                    decode_any::<CmsAlgorithmProtection<'_>>(value, whole, &what)?;
                }
                FRIENDLY_NAME => {
                    found.friendly_name = Some(decode_any::<BmpStringRef<'_>>(value, whole, &what)?.to_string());
                }
                _ => {}
            }
        }
    }
    Ok(found)
}

// ---------------------------------------------------------------------------
// Messages

/// A ContentInfo: its content decoded by its type. A SignedData whose
/// content is a TSTInfo makes the row a time-stamp token's.
pub(super) fn message(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let info = ContentInfo::from_der(der).map_err(|e| failure(e, 0, ""))?;
    content(&info, der, row)?;
    same_encoding(&info, der, 0, "content info")
}

fn content(info: &ContentInfo<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    row.key = "-".to_string();
    let what = name_of(&info.content_type);
    match info.content_type {
        SIGNED_DATA => signed_data(&decode_any(&info.content, whole, &what)?, whole, row),
        ENVELOPED_DATA => enveloped_data(&decode_any(&info.content, whole, &what)?, whole, row),
        ENCRYPTED_DATA => {
            let data: EncryptedData<'_> = decode_any(&info.content, whole, &what)?;
            row.extensions.push(what);
            encrypted_content(&data.encrypted_content_info, whole, row)
        }
        DIGESTED_DATA => {
            let data: DigestedData<'_> = decode_any(&info.content, whole, &what)?;
            row.key = name_of(&data.digest_algorithm.algorithm);
            row.extensions.push(what);
            row.extensions.push(encapsulated(&data.encap_content_info));
            Ok(())
        }
        DATA => {
            let data = octets(&info.content, whole, &what)?;
            row.extensions.push(format!("data ({})", plural(data.len(), "byte", "bytes")));
            Ok(())
        }
        _ => {
            row.extensions.push(format!("content {} (not read)", info.content_type));
            Ok(())
        }
    }
}

/// The encapsulated content: its type and size, or that it is detached.
fn encapsulated(info: &EncapsulatedContentInfo<'_>) -> String {
    let kind = name_of(&info.e_content_type);
    match &info.e_content {
        Some(content) => format!("{kind} ({})", plural(content.as_bytes().len(), "byte", "bytes")),
        None => format!("{kind} (detached)"),
    }
}

/// Who an issuer and serial number name: the subject of the certificate in
/// `certs` that they identify, or the issuer and serial.
fn who(id: &IssuerAndSerialNumber<'_>, certs: &[CertificateChoices<'_>], whole: &[u8]) -> Result<String, Failure> {
    let issuer = id.issuer.to_der().ok();
    for choice in certs {
        let CertificateChoices::Certificate(cert) = choice else { continue };
        let tbs = &cert.tbs_certificate;
        if tbs.serial_number == id.serial_number && tbs.issuer.to_der().ok() == issuer {
            return name_text(&tbs.subject, whole, "signer");
        }
    }
    Ok(format!("{} #{}", name_text(&id.issuer, whole, "issuer")?, serial(&id.serial_number)))
}

/// Who a signer or key-transport recipient identifier names: the subject of
/// the certificate in `certs` that it identifies (by issuer and serial, or
/// by its subjectKeyIdentifier extension), or what it says.
fn signer_who(sid: &SignerIdentifier<'_>, certs: &[CertificateChoices<'_>], whole: &[u8]) -> Result<String, Failure> {
    let ski = match sid {
        SignerIdentifier::IssuerAndSerialNumber(id) => return who(id, certs, whole),
        SignerIdentifier::SubjectKeyIdentifier(ski) => ski.as_bytes(),
    };
    for choice in certs {
        let CertificateChoices::Certificate(cert) = choice else { continue };
        let tbs = &cert.tbs_certificate;
        let has_it = tbs.extensions.iter().flatten().any(|ext| {
            ext.extn_id == SUBJECT_KEY_IDENTIFIER
                && OctetStringRef::from_der(ext.extn_value).is_ok_and(|id| id.as_bytes() == ski)
        });
        if has_it {
            return name_text(&tbs.subject, whole, "signer");
        }
    }
    Ok(format!("key {}", hex(ski)))
}

fn signed_data(data: &SignedData<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    let certs = data.certificates.as_deref().unwrap_or_default();
    let crls = data.crls.as_deref().unwrap_or_default();
    let (n_certs, n_crls) = (certificates_in(certs, whole)?, crls_in(crls, whole)?);
    let mut signers = Vec::new();
    let mut digests = Vec::new();
    for (i, signer) in data.signer_infos.iter().enumerate() {
        let what = format!("signer {}", i + 1);
        signers.push(signer_who(&signer.sid, certs, whole)?);
        let digest = name_of(&signer.digest_algorithm.algorithm);
        if !digests.contains(&digest) {
            digests.push(digest);
        }
        if let Some(attrs) = &signer.signed_attrs {
            let found = attributes(attrs, whole, &format!("signed attributes of {what}"))?;
            if row.not_after == "-" {
                if let Some(time) = found.signing_time {
                    row.not_after = time;
                }
            }
        }
        if let Some(attrs) = &signer.unsigned_attrs {
            attributes(attrs, whole, &format!("unsigned attributes of {what}"))?;
        }
    }
    let info = &data.encap_content_info;
    if info.e_content_type == TST_INFO {
        let content = info.e_content.as_ref().ok_or_else(|| Failure {
            offset: None,
            reason: "a time-stamp token without its TSTInfo".to_string(),
            decoded: false,
        })?;
        let tst: TstInfo<'_> = decode_in(content.as_bytes(), whole, "TSTInfo")?;
        row.kind = Some(Kind::TimeStampToken);
        tst_info(&tst, whole, row)?;
        row.name = signers.join(", ");
    } else {
        row.name = if signers.is_empty() { "(no signers)".to_string() } else { signers.join(", ") };
        row.key = if digests.is_empty() { "-".to_string() } else { digests.join(",") };
        row.extensions.push(if signers.is_empty() { "certs-only".to_string() } else { "signed-data".to_string() });
        row.extensions.push(encapsulated(info));
    }
    row.extensions.push(plural(data.signer_infos.len(), "signer", "signers"));
    row.extensions.push(plural(n_certs, "cert", "certs"));
    row.extensions.push(plural(n_crls, "crl", "crls"));
    Ok(())
}

fn enveloped_data(data: &EnvelopedData<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    let mut certs: &[CertificateChoices<'_>] = &[];
    if let Some(originator) = &data.originator_info {
        certs = originator.certs.as_deref().unwrap_or_default();
        certificates_in(certs, whole)?;
        crls_in(originator.crls.as_deref().unwrap_or_default(), whole)?;
    }
    let mut recipients = Vec::new();
    let mut kinds = Vec::new();
    for recipient in data.recipient_infos.iter() {
        match recipient {
            RecipientInfo::Ktri(ktri) => {
                recipients.push(signer_who(&ktri.rid, certs, whole)?);
                kinds.push(format!("ktri {}", name_of(&ktri.key_encryption_algorithm.algorithm)));
            }
            RecipientInfo::Kari(kari) => {
                for key in &kari.recipient_encrypted_keys {
                    recipients.push(match &key.rid {
                        KeyAgreeRecipientIdentifier::IssuerAndSerialNumber(id) => who(id, certs, whole)?,
                        KeyAgreeRecipientIdentifier::RKeyId(id) => format!("key {}", hex(id.key_identifier.as_bytes())),
                    });
                }
                if let OriginatorIdentifierOrKey::OriginatorKey(key) = &kari.originator {
                    key_name(&key.algorithm, None, whole)?;
                }
                kinds.push(format!("kari {}", name_of(&kari.key_encryption_algorithm.algorithm)));
            }
            RecipientInfo::Kekri(kekri) => {
                recipients.push(format!("kek {}", hex(kekri.kekid.key_identifier.as_bytes())));
                kinds.push(format!("kekri {}", name_of(&kekri.key_encryption_algorithm.algorithm)));
            }
            RecipientInfo::Pwri(pwri) => {
                recipients.push("password".to_string());
                let mut kind = "pwri".to_string();
                if let Some(kdf) = &pwri.key_derivation_algorithm {
                    kind = format!("pwri {}", key_derivation(kdf, whole)?.join(" "));
                }
                kinds.push(kind);
            }
            RecipientInfo::Ori(other) => {
                recipients.push(format!("other {}", other.format));
                kinds.push("ori".to_string());
            }
        }
    }
    row.name = recipients.join(", ");
    row.extensions.push("enveloped-data".to_string());
    row.extensions.extend(kinds);
    if let Some(attrs) = &data.unprotected_attrs {
        attributes(attrs, whole, "unprotected attributes")?;
    }
    encrypted_content(&data.encrypted_content_info, whole, row)
}

/// The cipher of encrypted content (and its password-based scheme, if it
/// has one), and its size; the content stays encrypted.
fn encrypted_content(info: &EncryptedContentInfo<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    let scheme = scheme(&info.content_encryption_algorithm, whole)?;
    row.key = scheme.cipher;
    row.extensions.extend(scheme.details);
    let size = info.encrypted_content.as_ref().map_or(0, |c| c.as_bytes().len());
    row.extensions.push(format!("{} encrypted", plural(size, "byte", "bytes")));
    Ok(())
}

// ---------------------------------------------------------------------------
// Encryption schemes

/// A content or key encryption algorithm as shown: the cipher, and the
/// password-based scheme with its key derivation, if it is one.
struct Scheme {
    cipher: String,
    details: Vec<String>,
}

fn scheme(algorithm: &AlgorithmIdentifier<'_>, whole: &[u8]) -> Result<Scheme, Failure> {
    let name = name_of(&algorithm.algorithm);
    let params = algorithm.parameters.as_ref();
    let what = format!("{name} parameters");
    let missing = || Failure { offset: None, reason: format!("{name} without its parameters"), decoded: false };
    if name == "pbes2" {
        let params: Pbes2Params<'_> = decode_any(params.ok_or_else(missing)?, whole, &what)?;
        let mut details = vec!["pbes2".to_string()];
        details.extend(key_derivation(&params.key_derivation_func, whole)?);
        let cipher = &params.encryption_scheme;
        if let Some(iv) = &cipher.parameters {
            if name_of(&cipher.algorithm).ends_with("-cbc") {
                decode_any::<OctetStringRef<'_>>(iv, whole, "cipher IV")?;
            }
        }
        return Ok(Scheme { cipher: name_of(&cipher.algorithm), details });
    }
    if name.starts_with("pbeWith") {
        let params: PbeParameter<'_> = decode_any(params.ok_or_else(missing)?, whole, &what)?;
        return Ok(Scheme {
            cipher: name,
            details: vec![plural(params.iteration_count as usize, "iteration", "iterations")],
        });
    }
    Ok(Scheme { cipher: name, details: Vec::new() })
}

/// PBKDF2 with its PRF and iterations, or scrypt with its costs.
fn key_derivation(kdf: &AlgorithmIdentifier<'_>, whole: &[u8]) -> Result<Vec<String>, Failure> {
    let name = name_of(&kdf.algorithm);
    let what = format!("{name} parameters");
    let Some(params) = &kdf.parameters else { return Ok(vec![name]) };
    Ok(match name.as_str() {
        "pbkdf2" => {
            let p: Pbkdf2Params<'_> = decode_any(params, whole, &what)?;
            let iterations = plural(p.iteration_count as usize, "iteration", "iterations");
            vec![format!("pbkdf2 {}", name_of(&p.prf.algorithm)), iterations]
        }
        "scrypt" => {
            let p: ScryptParams<'_> = decode_any(params, whole, &what)?;
            vec![format!("scrypt N={} r={} p={}", p.cost_parameter, p.block_size, p.parallelization_parameter)]
        }
        _ => vec![name],
    })
}

pub(super) fn encrypted_key(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let key = EncryptedPrivateKeyInfo::from_der(der).map_err(|e| failure(e, 0, ""))?;
    shrouded(&key, der, row)?;
    same_encoding(&key, der, 0, "encrypted private key")
}

fn shrouded(key: &EncryptedPrivateKeyInfo<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    let scheme = scheme(&key.encryption_algorithm, whole)?;
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    row.key = scheme.cipher;
    row.extensions = scheme.details;
    Ok(())
}

// ---------------------------------------------------------------------------
// PKCS#12

pub(super) fn pfx(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let pfx = Pfx::from_der(der).map_err(|e| failure(e, 0, ""))?;
    row.not_after = "-".to_string();
    let mut names = Vec::new();
    let safe = &pfx.auth_safe;
    if safe.content_type != DATA {
        // Public-key integrity mode: a SignedData around the safe.
        row.extensions.push(format!("{} safe (not read)", name_of(&safe.content_type)));
    } else {
        let bytes = octets(&safe.content, der, "authenticated safe")?;
        let contents: AuthenticatedSafe<'_> = decode_in(bytes, der, "authenticated safe")?;
        for info in &contents {
            match info.content_type {
                DATA => {
                    let bytes = octets(&info.content, der, "safe contents")?;
                    let bags: SafeContents<'_> = decode_in(bytes, der, "safe contents")?;
                    safe_bags(&bags, der, 0, &mut names, row)?;
                }
                ENCRYPTED_DATA => {
                    let data: EncryptedData<'_> = decode_any(&info.content, der, "encrypted safe contents")?;
                    let scheme = scheme(&data.encrypted_content_info.content_encryption_algorithm, der)?;
                    let mut detail = format!("encrypted ({}", scheme.cipher);
                    for d in scheme.details.iter().filter(|d| *d != "pbes2") {
                        detail = format!("{detail}, {d}");
                    }
                    row.extensions.push(format!("{detail})"));
                }
                ENVELOPED_DATA => {
                    let data: EnvelopedData<'_> = decode_any(&info.content, der, "enveloped safe contents")?;
                    let mut inner = scratch();
                    enveloped_data(&data, der, &mut inner)?;
                    row.extensions.push(format!("enveloped ({})", inner.key));
                }
                other => row.extensions.push(format!("safe {other} (not read)")),
            }
        }
    }
    row.key = match &pfx.mac_data {
        Some(mac) => format!("mac {}", name_of(&mac.mac.digest_algorithm.algorithm)),
        None => "no mac".to_string(),
    };
    if let Some(mac) = &pfx.mac_data {
        row.extensions.push(format!("mac {}", plural(mac.iterations as usize, "iteration", "iterations")));
    }
    row.name = if names.is_empty() { "-".to_string() } else { names.join(", ") };
    same_encoding(&pfx, der, 0, "PKCS#12 file")
}

/// Each bag by its kind and friendly name; certificates, CRLs and plain keys
/// decoded as loose ones are.
fn safe_bags(
    bags: &[SafeBag<'_>],
    whole: &[u8],
    depth: usize,
    names: &mut Vec<String>,
    row: &mut Row,
) -> Result<(), Failure> {
    for bag in bags {
        let kind = name_of(&bag.bag_id);
        let what = format!("{kind} bag");
        let found = match &bag.bag_attributes {
            Some(attrs) => attributes(attrs, whole, &what)?,
            None => Attributes::default(),
        };
        match kind.as_str() {
            "key" => {
                let key: OneAsymmetricKey<'_> = decode_any(&bag.bag_value, whole, &what)?;
                key_name(&key.private_key_algorithm, None, whole)?;
            }
            "shrouded-key" => {
                let key: EncryptedPrivateKeyInfo<'_> = decode_any(&bag.bag_value, whole, &what)?;
                scheme(&key.encryption_algorithm, whole)?;
            }
            "cert" | "crl" => {
                let typed: TypedBag<'_> = decode_any(&bag.bag_value, whole, &what)?;
                match typed.id {
                    X509_CERTIFICATE => {
                        let cert: Certificate<'_> = decode_in(octets(&typed.value, whole, &what)?, whole, &what)?;
                        certificate_fields(&cert, whole, &mut scratch())?;
                    }
                    X509_CRL => {
                        let list = decode_in(octets(&typed.value, whole, &what)?, whole, &what)?;
                        crl_fields(&list, whole, &mut scratch())?;
                    }
                    _ => {}
                }
            }
            "safe-contents" if depth < MAX_BAG_DEPTH => {
                let inner: SafeContents<'_> = decode_any(&bag.bag_value, whole, &what)?;
                safe_bags(&inner, whole, depth + 1, names, row)?;
            }
            "safe-contents" => {
                return Err(Failure {
                    offset: Some(offset_in(bag.bag_value.value(), whole)),
                    reason: format!("safe contents nested more than {MAX_BAG_DEPTH} deep"),
                    decoded: false,
                })
            }
            _ => {}
        }
        match found.friendly_name {
            Some(name) => {
                row.extensions.push(format!("{kind} \"{name}\""));
                if !names.contains(&name) {
                    names.push(name);
                }
            }
            None => row.extensions.push(kind),
        }
    }
    Ok(())
}

// ---------------------------------------------------------------------------
// OCSP

/// The extensions of OCSP, the nonce (RFC 8954: an OCTET STRING) among them.
fn nonce_or_extensions(list: Option<&Vec<Extension<'_>>>, whole: &[u8]) -> Result<Vec<String>, Failure> {
    let mut shown = Vec::new();
    for ext in list.into_iter().flatten() {
        if ext.extn_id == OCSP_NONCE {
            decode_in::<OctetStringRef<'_>>(ext.extn_value, whole, "nonce")?;
            shown.push("nonce".to_string());
        } else {
            shown.push(super::extension(ext, whole)?);
        }
    }
    Ok(shown)
}

pub(super) fn ocsp_request(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let request = OcspRequest::from_der(der).map_err(|e| failure(e, 0, ""))?;
    let tbs = &request.tbs_request;
    row.name = match &tbs.requestor_name {
        Some(name) => general_name(name, der, "requestor")?,
        None => "-".to_string(),
    };
    row.not_after = "-".to_string();
    let mut hashes = Vec::new();
    for one in &tbs.request_list {
        let hash = name_of(&one.req_cert.hash_algorithm.algorithm);
        if !hashes.contains(&hash) {
            hashes.push(hash);
        }
        row.extensions.push(format!("#{}", serial(&one.req_cert.serial_number)));
        nonce_or_extensions(one.single_request_extensions.as_ref(), der)?;
    }
    row.key = hashes.join(",");
    row.extensions.extend(nonce_or_extensions(tbs.request_extensions.as_ref(), der)?);
    if let Some(signature) = &request.optional_signature {
        let certs = signature.certs.as_deref().unwrap_or_default();
        for cert in certs {
            certificate_fields(cert, der, &mut scratch())?;
        }
        row.extensions.push(format!("signed ({})", plural(certs.len(), "cert", "certs")));
    }
    same_encoding(&request, der, 0, "OCSP request")
}

pub(super) fn ocsp_response(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let response = OcspResponse::from_der(der).map_err(|e| failure(e, 0, ""))?;
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    row.key = format!("{:?}", response.response_status).to_lowercase();
    if let Some(bytes) = &response.response_bytes {
        if bytes.response_type != OCSP_BASIC {
            row.extensions.push(format!("response {} (not read)", bytes.response_type));
        } else {
            let basic: BasicOcspResponse<'_> = decode_in(bytes.response.as_bytes(), der, "basic OCSP response")?;
            let data = &basic.tbs_response_data;
            row.name = match &data.responder_id {
                ResponderId::ByName(name) => name_text(name, der, "responder")?,
                ResponderId::ByKey(key) => format!("key {}", hex(key.as_bytes())),
            };
            row.not_after = generalized_date(&data.produced_at);
            for single in &data.responses {
                let status = match &single.cert_status {
                    CertStatus::Good(_) => "good".to_string(),
                    CertStatus::Revoked(info) => match info.revocation_reason {
                        Some(reason) => format!("revoked ({reason:?})"),
                        None => "revoked".to_string(),
                    },
                    CertStatus::Unknown(_) => "unknown".to_string(),
                };
                row.extensions.push(format!("#{} {status}", serial(&single.cert_id.serial_number)));
                nonce_or_extensions(single.single_extensions.as_ref(), der)?;
            }
            row.extensions.extend(nonce_or_extensions(data.response_extensions.as_ref(), der)?);
            let certs = basic.certs.as_deref().unwrap_or_default();
            for cert in certs {
                certificate_fields(cert, der, &mut scratch())?;
            }
            row.extensions.push(plural(certs.len(), "cert", "certs"));
        }
    }
    same_encoding(&response, der, 0, "OCSP response")
}

// ---------------------------------------------------------------------------
// Time-stamps

pub(super) fn time_stamp_request(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let request = TimeStampReq::from_der(der).map_err(|e| failure(e, 0, ""))?;
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    row.key = name_of(&request.message_imprint.hash_algorithm.algorithm);
    if let Some(policy) = &request.req_policy {
        row.extensions.push(format!("policy {policy}"));
    }
    if request.nonce.is_some() {
        row.extensions.push("nonce".to_string());
    }
    if request.cert_req {
        row.extensions.push("cert requested".to_string());
    }
    row.extensions.extend(extensions(request.extensions.as_ref(), der)?);
    same_encoding(&request, der, 0, "time-stamp request")
}

pub(super) fn time_stamp_reply(der: &[u8], row: &mut Row) -> Result<(), Failure> {
    let reply = TimeStampResp::from_der(der).map_err(|e| failure(e, 0, ""))?;
    row.name = "-".to_string();
    row.not_after = "-".to_string();
    row.key = "-".to_string();
    let status = &reply.status;
    let mut shown = vec![format!("{:?}", status.status).to_lowercase()];
    for text in status.status_string.iter().flatten() {
        shown.push(format!("\"{}\"", text.as_str()));
    }
    if let Some(bits) = &status.fail_info {
        let bytes = bits.raw_bytes();
        for bit in 0..bits.bit_len() {
            if bytes.get(bit / 8).is_some_and(|byte| byte & (0x80 >> (bit % 8)) != 0) {
                let name = FAILURES
                    .iter()
                    .find(|(b, _)| *b == bit)
                    .map_or_else(|| format!("bit {bit}"), |(_, n)| n.to_string());
                shown.push(format!("fail {name}"));
            }
        }
    }
    if let Some(token) = &reply.time_stamp_token {
        let mut inner = scratch();
        content(token, der, &mut inner)?;
        if inner.kind != Some(Kind::TimeStampToken) {
            return Err(Failure {
                offset: Some(offset_in(token.content.value(), der)),
                reason: format!("the token is not a time-stamp token: {}", inner.extensions.join(" ")),
                decoded: false,
            });
        }
        (row.name, row.not_after, row.key) = (inner.name, inner.not_after, inner.key);
        shown.extend(inner.extensions);
    }
    row.extensions = shown;
    same_encoding(&reply, der, 0, "time-stamp reply")
}

/// The bits of `PKIFailureInfo ::= BIT STRING { ... }`.
const FAILURES: &[(usize, &str)] = &[
    (0, "badAlg"),
    (2, "badRequest"),
    (5, "badDataFormat"),
    (14, "timeNotAvailable"),
    (15, "unacceptedPolicy"),
    (16, "unacceptedExtension"),
    (17, "addInfoNotAvailable"),
    (25, "systemFailure"),
];

/// The time, policy, serial and imprint of a TSTInfo, and its TSA name.
fn tst_info(tst: &TstInfo<'_>, whole: &[u8], row: &mut Row) -> Result<(), Failure> {
    row.not_after = generalized_date(&tst.gen_time);
    row.key = name_of(&tst.message_imprint.hash_algorithm.algorithm);
    row.extensions.push(format!("policy {}", tst.policy));
    row.extensions.push(format!("serial {}", serial(&tst.serial_number)));
    if let Some(tsa) = &tst.tsa {
        row.extensions.push(format!("tsa {}", general_name(tsa, whole, "TSA name")?));
    }
    if tst.ordering {
        row.extensions.push("ordering".to_string());
    }
    if tst.nonce.is_some() {
        row.extensions.push("nonce".to_string());
    }
    row.extensions.extend(extensions(tst.extensions.as_ref(), whole)?);
    Ok(())
}
