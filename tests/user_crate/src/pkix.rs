//! Structures of RFC 5280 and RFC 8017: DEFAULT components, and the RSA keys
//! with their unsigned big integers.

use tavrin::asn1::{AnyRef, ObjectIdentifier, OctetStringRef, UnsignedRef};
use tavrin::{PemLabel, Tag};
use tavrin_derive::{Choice, Enumerated, Sequence};

/// `AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
/// parameters ANY DEFINED BY algorithm OPTIONAL }`
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct AlgorithmIdentifier<'a> {
    /// The algorithm.
    pub algorithm: ObjectIdentifier,
    /// Its parameters.
    #[asn1(optional = "true")]
    pub parameters: Option<AnyRef<'a>>,
}

fn oid(dotted: &str) -> ObjectIdentifier {
    ObjectIdentifier::new(dotted).expect("a valid OID")
}

fn null() -> AnyRef<'static> {
    AnyRef::new(Tag::Null, &[]).expect("an empty NULL")
}

/// `sha1 HashAlgorithm ::= { algorithm id-sha1, parameters NULL }`
fn sha1() -> AlgorithmIdentifier<'static> {
    AlgorithmIdentifier { algorithm: oid("1.3.14.3.2.26"), parameters: Some(null()) }
}

/// `mgf1SHA1 MaskGenAlgorithm ::= { algorithm id-mgf1, parameters sha1 }`:
/// the parameters are the encoding of `sha1` above.
fn mgf1_sha1() -> AlgorithmIdentifier<'static> {
    const SHA1: &[u8] = &[0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00];
    let parameters = AnyRef::new(Tag::Sequence, SHA1).expect("a short SEQUENCE");
    AlgorithmIdentifier { algorithm: oid("1.2.840.113549.1.1.8"), parameters: Some(parameters) }
}

fn twenty() -> u32 {
    20
}

fn trailer_field_bc() -> u8 {
    1
}

/// `RSASSA-PSS-params` (RFC 8017 A.2.3): every component has a DEFAULT, the
/// first two through functions whose values outlive the field.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct RsassaPssParams<'a> {
    /// `hashAlgorithm [0] HashAlgorithm DEFAULT sha1`
    #[asn1(context_specific = "0", default = "sha1")]
    pub hash_algorithm: AlgorithmIdentifier<'a>,
    /// `maskGenAlgorithm [1] MaskGenAlgorithm DEFAULT mgf1SHA1`
    #[asn1(context_specific = "1", default = "mgf1_sha1")]
    pub mask_gen_algorithm: AlgorithmIdentifier<'a>,
    /// `saltLength [2] INTEGER DEFAULT 20`
    #[asn1(context_specific = "2", default = "twenty")]
    pub salt_length: u32,
    /// `trailerField [3] TrailerField DEFAULT trailerFieldBC`
    #[asn1(context_specific = "3", default = "trailer_field_bc")]
    pub trailer_field: u8,
}

/// `Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN
/// DEFAULT FALSE, extnValue OCTET STRING }`
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct Extension<'a> {
    /// The extension's OID.
    pub extn_id: ObjectIdentifier,
    /// Whether a reader must understand it.
    #[asn1(default = "Default::default")]
    pub critical: bool,
    /// The DER of the extension's value.
    pub extn_value: OctetStringRef<'a>,
}

/// `Version ::= INTEGER { v1(0), v2(1), v3(2) }`
#[derive(Enumerated, Clone, Copy, Debug, Default, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum Version {
    /// v1
    #[default]
    V1 = 0,
    /// v2
    V2 = 1,
    /// v3
    V3 = 2,
}

/// The head of `TBSCertificate`: `version [0] EXPLICIT Version DEFAULT v1`
/// and the serial number.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct TbsHead<'a> {
    /// The version.
    #[asn1(context_specific = "0", default = "Default::default")]
    pub version: Version,
    /// `serialNumber CertificateSerialNumber`
    pub serial_number: tavrin::asn1::IntegerRef<'a>,
}

/// `GeneralName` (RFC 5280), its IMPLICIT alternatives of one module.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum GeneralName<'a> {
    /// `rfc822Name [1] IA5String`
    #[asn1(context_specific = "1", type = "IA5String")]
    Rfc822Name(&'a str),
    /// `dNSName [2] IA5String`
    #[asn1(context_specific = "2", type = "IA5String")]
    DnsName(&'a str),
    /// `uniformResourceIdentifier [6] IA5String`
    #[asn1(context_specific = "6", type = "IA5String")]
    Uri(String),
    /// `iPAddress [7] OCTET STRING`
    #[asn1(context_specific = "7", type = "OCTET STRING")]
    IpAddress(&'a [u8]),
}

/// `RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }`
/// (RFC 8017 A.1.1): both non-negative, kept as their magnitudes.
#[derive(Sequence, Clone, Copy, Debug, PartialEq, Eq)]
pub struct RsaPublicKey<'a> {
    /// n
    pub modulus: UnsignedRef<'a>,
    /// e
    pub public_exponent: UnsignedRef<'a>,
}

impl PemLabel for RsaPublicKey<'_> {
    const PEM_LABEL: &'static str = "RSA PUBLIC KEY";
}

/// `RSAPrivateKey` (RFC 8017 A.1.2), with two primes or more.
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
pub struct RsaPrivateKey<'a> {
    /// `Version ::= INTEGER { two-prime(0), multi(1) }`
    pub version: u8,
    /// n
    pub modulus: UnsignedRef<'a>,
    /// e
    pub public_exponent: UnsignedRef<'a>,
    /// d
    pub private_exponent: UnsignedRef<'a>,
    /// p
    pub prime1: UnsignedRef<'a>,
    /// q
    pub prime2: UnsignedRef<'a>,
    /// d mod (p-1)
    pub exponent1: UnsignedRef<'a>,
    /// d mod (q-1)
    pub exponent2: UnsignedRef<'a>,
    /// (inverse of q) mod p
    pub coefficient: UnsignedRef<'a>,
    /// The primes beyond two (version multi).
    #[asn1(optional = "true")]
    pub other_prime_infos: Option<Vec<OtherPrimeInfo<'a>>>,
}

impl PemLabel for RsaPrivateKey<'_> {
    const PEM_LABEL: &'static str = "RSA PRIVATE KEY";
}

/// `OtherPrimeInfo ::= SEQUENCE { prime INTEGER, exponent INTEGER, coefficient INTEGER }`
#[derive(Sequence, Clone, Copy, Debug, PartialEq, Eq)]
pub struct OtherPrimeInfo<'a> {
    /// `r_i`
    pub prime: UnsignedRef<'a>,
    /// `d_i`
    pub exponent: UnsignedRef<'a>,
    /// `t_i`
    pub coefficient: UnsignedRef<'a>,
}
