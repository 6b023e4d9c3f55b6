//! The same certificate model through the peer's derived types.

use asn1::{BigInt, BitString, GeneralizedTime, IA5String, ObjectIdentifier, SequenceOf, SetOf, Tlv, UtcTime};

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct Certificate<'a> {
    pub tbs_certificate: TbsCertificate<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitString<'a>,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct TbsCertificate<'a> {
    #[explicit(0)]
    #[default(0u8)]
    pub version: u8,
    pub serial_number: BigInt<'a>,
    pub signature: AlgorithmIdentifier<'a>,
    pub issuer: Name<'a>,
    pub validity: Validity,
    pub subject: Name<'a>,
    pub subject_public_key_info: SubjectPublicKeyInfo<'a>,
    #[implicit(1)]
    pub issuer_unique_id: Option<BitString<'a>>,
    #[implicit(2)]
    pub subject_unique_id: Option<BitString<'a>>,
    #[explicit(3)]
    pub extensions: Option<SequenceOf<'a, Extension<'a>>>,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct AlgorithmIdentifier<'a> {
    pub algorithm: ObjectIdentifier,
    pub parameters: Option<Tlv<'a>>,
}

pub type Name<'a> = SequenceOf<'a, SetOf<'a, AttributeTypeAndValue<'a>>>;

#[derive(asn1::Asn1Read, asn1::Asn1Write, PartialEq, Eq, Hash)]
pub struct AttributeTypeAndValue<'a> {
    pub oid: ObjectIdentifier,
    pub value: Tlv<'a>,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct Validity {
    pub not_before: Time,
    pub not_after: Time,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub enum Time {
    Utc(UtcTime),
    General(GeneralizedTime),
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct SubjectPublicKeyInfo<'a> {
    pub algorithm: AlgorithmIdentifier<'a>,
    pub subject_public_key: BitString<'a>,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct Extension<'a> {
    pub extn_id: ObjectIdentifier,
    #[default(false)]
    pub critical: bool,
    pub extn_value: &'a [u8],
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct BasicConstraints {
    #[default(false)]
    pub ca: bool,
    pub path_len_constraint: Option<u32>,
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub enum GeneralName<'a> {
    #[implicit(1)]
    Rfc822Name(IA5String<'a>),
    #[implicit(2)]
    DnsName(IA5String<'a>),
    #[explicit(4)]
    DirectoryName(Name<'a>),
    #[implicit(6)]
    Uri(IA5String<'a>),
    #[implicit(7)]
    IpAddress(&'a [u8]),
    #[implicit(8)]
    RegisteredId(ObjectIdentifier),
}

#[derive(asn1::Asn1Read, asn1::Asn1Write)]
pub struct AuthorityKeyIdentifier<'a> {
    #[implicit(0)]
    pub key_identifier: Option<&'a [u8]>,
    #[implicit(1)]
    pub authority_cert_issuer: Option<SequenceOf<'a, GeneralName<'a>>>,
    #[implicit(2)]
    pub authority_cert_serial_number: Option<BigInt<'a>>,
}

pub enum Parsed<'a> {
    BasicConstraints(BasicConstraints),
    KeyUsage(BitString<'a>),
    SubjectAltName(SequenceOf<'a, GeneralName<'a>>),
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
            basic_constraints: ObjectIdentifier::from_string("2.5.29.19").unwrap(),
            key_usage: ObjectIdentifier::from_string("2.5.29.15").unwrap(),
            subject_alt_name: ObjectIdentifier::from_string("2.5.29.17").unwrap(),
            authority_key_identifier: ObjectIdentifier::from_string("2.5.29.35").unwrap(),
        }
    }
}

pub fn decode<'a>(der: &'a [u8], oids: &Oids) -> asn1::ParseResult<Decoded<'a>> {
    let certificate = asn1::parse_single::<Certificate<'_>>(der)?;
    let mut extensions = Vec::new();
    // The peer's SEQUENCE OF is checked when parsed and decoded again as it is walked.
    for extension in certificate.tbs_certificate.extensions.clone().into_iter().flatten() {
        let value = extension.extn_value;
        let id = &extension.extn_id;
        extensions.push(if *id == oids.basic_constraints {
            Parsed::BasicConstraints(asn1::parse_single(value)?)
        } else if *id == oids.key_usage {
            Parsed::KeyUsage(asn1::parse_single(value)?)
        } else if *id == oids.subject_alt_name {
            Parsed::SubjectAltName(asn1::parse_single(value)?)
        } else if *id == oids.authority_key_identifier {
            Parsed::AuthorityKeyIdentifier(asn1::parse_single(value)?)
        } else {
            continue;
        });
    }
    Ok(Decoded { certificate, extensions })
}

pub fn encode(decoded: &Decoded<'_>) -> asn1::WriteResult<(Vec<u8>, usize)> {
    let mut total = 0;
    for extension in &decoded.extensions {
        total += match extension {
            Parsed::BasicConstraints(value) => asn1::write_single(value)?.len(),
            Parsed::KeyUsage(value) => asn1::write_single(value)?.len(),
            Parsed::SubjectAltName(value) => asn1::write_single(value)?.len(),
            Parsed::AuthorityKeyIdentifier(value) => asn1::write_single(value)?.len(),
        };
    }
    Ok((asn1::write_single(&decoded.certificate)?, total))
}
