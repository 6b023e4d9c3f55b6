//! Encrypted private keys (RFC 5958) and the password-based schemes that
//! protect them and PKCS#12 contents: PBES2 (RFC 8018) with PBKDF2 or
//! scrypt (RFC 7914), and the older PBES1 and PKCS#12 schemes, which share
//! one parameter shape. Everything borrows from the input.

use tavrin::asn1::OctetStringRef;
use tavrin_derive::{Choice, Sequence};

use super::oids::HMAC_WITH_SHA1;
use super::types::AlgorithmIdentifier;

/// `EncryptedPrivateKeyInfo ::= SEQUENCE {
///     encryptionAlgorithm EncryptionAlgorithmIdentifier,
///     encryptedData EncryptedData }`
#[derive(Sequence)]
pub struct EncryptedPrivateKeyInfo<'a> {
    pub encryption_algorithm: AlgorithmIdentifier<'a>,
    pub encrypted_data: OctetStringRef<'a>,
}

impl tavrin::PemLabel for EncryptedPrivateKeyInfo<'_> {
    const PEM_LABEL: &'static str = "ENCRYPTED PRIVATE KEY";
}

/// `PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
///     encryptionScheme AlgorithmIdentifier }`
#[derive(Sequence)]
pub struct Pbes2Params<'a> {
    pub key_derivation_func: AlgorithmIdentifier<'a>,
    pub encryption_scheme: AlgorithmIdentifier<'a>,
}

/// `PBKDF2-params ::= SEQUENCE { salt CHOICE { specified OCTET STRING,
///     otherSource AlgorithmIdentifier }, iterationCount INTEGER (1..MAX),
///     keyLength INTEGER (1..MAX) OPTIONAL,
///     prf AlgorithmIdentifier DEFAULT algid-hmacWithSHA1 }`
#[derive(Sequence)]
pub struct Pbkdf2Params<'a> {
    pub salt: Pbkdf2Salt<'a>,
    pub iteration_count: u32,
    pub key_length: Option<u32>,
    #[asn1(default = "hmac_with_sha1")]
    pub prf: AlgorithmIdentifier<'a>,
}

/// The salt of PBKDF2: given, or from another source.
#[derive(Choice)]
pub enum Pbkdf2Salt<'a> {
    Specified(OctetStringRef<'a>),
    OtherSource(AlgorithmIdentifier<'a>),
}

/// An empty NULL, the parameters of the HMAC algorithms.
const NULL: &[u8] = &[];

/// `algid-hmacWithSHA1`: HMAC-SHA1 with NULL parameters.
pub fn hmac_with_sha1<'a>() -> AlgorithmIdentifier<'a> {
    AlgorithmIdentifier {
        algorithm: HMAC_WITH_SHA1,
        parameters: Some(tavrin::asn1::AnyRef::new(tavrin::Tag::Null, NULL).expect("empty content")),
    }
}

/// `scrypt-params ::= SEQUENCE { salt OCTET STRING,
///     costParameter INTEGER (1..MAX), blockSize INTEGER (1..MAX),
///     parallelizationParameter INTEGER (1..MAX),
///     keyLength INTEGER (1..MAX) OPTIONAL }`
#[derive(Sequence)]
pub struct ScryptParams<'a> {
    pub salt: OctetStringRef<'a>,
    pub cost_parameter: u64,
    pub block_size: u32,
    pub parallelization_parameter: u32,
    pub key_length: Option<u32>,
}

/// `PBEParameter ::= SEQUENCE { salt OCTET STRING (SIZE(8)),
///     iterationCount INTEGER }` of PBES1, and `pkcs-12PbeParams ::= SEQUENCE
///     { salt OCTET STRING, iterations INTEGER }`.
#[derive(Sequence)]
pub struct PbeParameter<'a> {
    pub salt: OctetStringRef<'a>,
    pub iteration_count: u32,
}
