//! The certificate through our derived types.

use tavrin::asn1::{
    AnyRef, BitStringRef, GeneralizedTime, Ia5StringRef, IntegerRef, ObjectIdentifier, SetOf, UtcTime,
};
use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Sequence};

#[derive(Sequence)]
pub struct Certificate<'a> {
    pub tbs_certificate: TbsCertificate<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
}

fn v1() -> u8 {
    0
}

#[derive(Sequence)]
pub struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    pub version: u8,
    pub serial_number: IntegerRef<'a>,
    pub signature: AlgorithmIdentifier<'a>,
    pub issuer: Name<'a>,
    pub validity: Validity,
    pub subject: Name<'a>,
    pub subject_public_key_info: SubjectPublicKeyInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub issuer_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")]
    pub subject_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "3", optional = "true")]
    pub extensions: Option<Vec<Extension<'a>>>,
}

#[derive(Sequence)]
pub struct AlgorithmIdentifier<'a> {
    pub algorithm: ObjectIdentifier,
    pub parameters: Option<AnyRef<'a>>,
}

pub type Name<'a> = Vec<SetOf<AttributeTypeAndValue<'a>>>;

#[derive(Sequence, PartialEq, Eq, Hash, Debug, Clone, Copy)]
pub struct AttributeTypeAndValue<'a> {
    pub oid: ObjectIdentifier,
    pub value: AnyRef<'a>,
}

#[derive(Sequence)]
pub struct Validity {
    pub not_before: Time,
    pub not_after: Time,
}

#[derive(Choice)]
pub enum Time {
    #[asn1(type = "UTCTime")]
    Utc(UtcTime),
    #[asn1(type = "GeneralizedTime")]
    General(GeneralizedTime),
}

#[derive(Sequence)]
pub struct SubjectPublicKeyInfo<'a> {
    pub algorithm: AlgorithmIdentifier<'a>,
    pub subject_public_key: BitStringRef<'a>,
}

fn not_critical() -> bool {
    false
}

#[derive(Sequence)]
pub struct Extension<'a> {
    pub extn_id: ObjectIdentifier,
    #[asn1(default = "not_critical")]
    pub critical: bool,
    #[asn1(type = "OCTET STRING")]
    pub extn_value: &'a [u8],
}

#[derive(Sequence)]
pub struct BasicConstraints {
    #[asn1(default = "not_critical")]
    pub ca: bool,
    pub path_len_constraint: Option<u32>,
}

#[derive(Choice)]
pub enum GeneralName<'a> {
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    Rfc822Name(Ia5StringRef<'a>),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT")]
    DnsName(Ia5StringRef<'a>),
    #[asn1(context_specific = "4")]
    DirectoryName(Name<'a>),
    #[asn1(context_specific = "6", tag_mode = "IMPLICIT")]
    Uri(Ia5StringRef<'a>),
    #[asn1(context_specific = "7", tag_mode = "IMPLICIT", type = "OCTET STRING")]
    IpAddress(&'a [u8]),
    #[asn1(context_specific = "8", tag_mode = "IMPLICIT")]
    RegisteredId(ObjectIdentifier),
}

#[derive(Sequence)]
pub struct AuthorityKeyIdentifier<'a> {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true", type = "OCTET STRING")]
    pub key_identifier: Option<&'a [u8]>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub authority_cert_issuer: Option<Vec<GeneralName<'a>>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")]
    pub authority_cert_serial_number: Option<IntegerRef<'a>>,
}

/// A decoded extension value.
pub enum Parsed<'a> {
    BasicConstraints(BasicConstraints),
    KeyUsage(BitStringRef<'a>),
    SubjectAltName(Vec<GeneralName<'a>>),
    AuthorityKeyIdentifier(AuthorityKeyIdentifier<'a>),
}

pub struct Decoded<'a> {
    pub certificate: Certificate<'a>,
    pub extensions: Vec<Parsed<'a>>,
}

pub struct Oids {
    basic_constraints: ObjectIdentifier,
    key_usage: ObjectIdentifier,
    subject_alt_name: ObjectIdentifier,
    authority_key_identifier: ObjectIdentifier,
}

impl Oids {
    pub fn new() -> Self {
        Oids {
            basic_constraints: "2.5.29.19".parse().unwrap(),
            key_usage: "2.5.29.15".parse().unwrap(),
            subject_alt_name: "2.5.29.17".parse().unwrap(),
            authority_key_identifier: "2.5.29.35".parse().unwrap(),
        }
    }
}

pub fn decode<'a>(der: &'a [u8], oids: &Oids) -> tavrin::Result<Decoded<'a>> {
    let certificate = Certificate::from_der(der)?;
    let mut extensions = Vec::new();
    for extension in certificate.tbs_certificate.extensions.iter().flatten() {
        let value = extension.extn_value;
        let id = &extension.extn_id;
        extensions.push(if *id == oids.basic_constraints {
            Parsed::BasicConstraints(BasicConstraints::from_der(value)?)
        } else if *id == oids.key_usage {
            Parsed::KeyUsage(BitStringRef::from_der(value)?)
        } else if *id == oids.subject_alt_name {
            Parsed::SubjectAltName(Vec::from_der(value)?)
        } else if *id == oids.authority_key_identifier {
            Parsed::AuthorityKeyIdentifier(AuthorityKeyIdentifier::from_der(value)?)
        } else {
            continue;
        });
    }
    Ok(Decoded { certificate, extensions })
}

/// The certificate's encoding, and the total length of the extension values'.
pub fn encode(decoded: &Decoded<'_>) -> tavrin::Result<(Vec<u8>, usize)> {
    let mut total = 0;
    for extension in &decoded.extensions {
        total += match extension {
            Parsed::BasicConstraints(value) => value.to_der()?.len(),
            Parsed::KeyUsage(value) => value.to_der()?.len(),
            Parsed::SubjectAltName(value) => value.to_der()?.len(),
            Parsed::AuthorityKeyIdentifier(value) => value.to_der()?.len(),
        };
    }
    Ok((decoded.certificate.to_der()?, total))
}
