//! Cryptographic messages (RFC 5652, and the PKCS#7 v1.5 files that share
//! its encoding): ContentInfo, SignedData (a `.p7b` bundle is one without
//! signers), EnvelopedData with its recipient kinds, EncryptedData and
//! DigestedData. The module is written with IMPLICIT tags, as the RFC's.
//! Everything borrows from the input.

use tavrin::asn1::{
    AnyRef, BitStringRef, GeneralizedTime, IntegerRef, ObjectIdentifier, OctetStringRef, SetOf, SetOfAsRead,
};
use tavrin_derive::{Choice, Enumerated, Sequence};

use super::oids::SHA256;
use super::types::{AlgorithmIdentifier, Attribute, Certificate, CertificateList, Name, PolicyInformation};

/// `ContentInfo ::= SEQUENCE { contentType ContentType,
///     content [0] EXPLICIT ANY DEFINED BY contentType }`
#[derive(Sequence)]
pub struct ContentInfo<'a> {
    pub content_type: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    pub content: AnyRef<'a>,
}

/// `CMS` is the label RFC 7468 gives; openssl's PKCS#7 tools write `PKCS7`.
impl tavrin::PemLabel for ContentInfo<'_> {
    const PEM_LABEL: &'static str = "CMS";
    fn accepts_label(label: &str) -> bool {
        matches!(label, "CMS" | "PKCS7")
    }
}

/// `CMSVersion ::= INTEGER { v0(0), v1(1), v2(2), v3(3), v4(4), v5(5) }`
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum CmsVersion {
    V0 = 0,
    V1 = 1,
    V2 = 2,
    V3 = 3,
    V4 = 4,
    V5 = 5,
}

// ---------------------------------------------------------------------------
// SignedData

/// `SignedData ::= SEQUENCE { version CMSVersion,
///     digestAlgorithms SET OF DigestAlgorithmIdentifier,
///     encapContentInfo EncapsulatedContentInfo,
///     certificates [0] IMPLICIT CertificateSet OPTIONAL,
///     crls [1] IMPLICIT RevocationInfoChoices OPTIONAL,
///     signerInfos SET OF SignerInfo }`
///
/// The certificates and CRLs are kept in the order read: PKCS#7 writers put
/// them in the order they were given, not in DER order.
#[derive(Sequence)]
pub struct SignedData<'a> {
    pub version: CmsVersion,
    pub digest_algorithms: SetOf<AlgorithmIdentifier<'a>>,
    pub encap_content_info: EncapsulatedContentInfo<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub certificates: Option<SetOfAsRead<CertificateChoices<'a>>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub crls: Option<SetOfAsRead<RevocationInfoChoice<'a>>>,
    pub signer_infos: SetOf<SignerInfo<'a>>,
}

/// `EncapsulatedContentInfo ::= SEQUENCE { eContentType ContentType,
///     eContent [0] EXPLICIT OCTET STRING OPTIONAL }` (absent when detached)
#[derive(Sequence)]
pub struct EncapsulatedContentInfo<'a> {
    pub e_content_type: ObjectIdentifier,
    #[asn1(context_specific = "0", optional = "true")]
    pub e_content: Option<OctetStringRef<'a>>,
}

/// `CertificateChoices ::= CHOICE { certificate Certificate,
///     extendedCertificate [0] IMPLICIT ExtendedCertificate,
///     v1AttrCert [1] IMPLICIT AttributeCertificateV1,
///     v2AttrCert [2] IMPLICIT AttributeCertificateV2,
///     other [3] IMPLICIT OtherCertificateFormat }`; the obsolete and
/// attribute-certificate forms are kept undecoded. Nearly every element is a
/// certificate, so the small variants' room is not worth a box.
#[derive(Choice)]
#[allow(clippy::large_enum_variant)]
pub enum CertificateChoices<'a> {
    Certificate(Certificate<'a>),
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true")]
    ExtendedCertificate(AnyRef<'a>),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")]
    V1AttrCert(AnyRef<'a>),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", constructed = "true")]
    V2AttrCert(AnyRef<'a>),
    #[asn1(context_specific = "3", tag_mode = "IMPLICIT", constructed = "true")]
    Other(OtherFormat<'a>),
}

/// `OtherCertificateFormat ::= SEQUENCE { otherCertFormat OBJECT IDENTIFIER,
///     otherCert ANY DEFINED BY otherCertFormat }`, and
/// `OtherRevocationInfoFormat`, of the same shape.
#[derive(Sequence)]
pub struct OtherFormat<'a> {
    pub format: ObjectIdentifier,
    pub value: AnyRef<'a>,
}

/// `RevocationInfoChoice ::= CHOICE { crl CertificateList,
///     other [1] IMPLICIT OtherRevocationInfoFormat }`
#[derive(Choice)]
#[allow(clippy::large_enum_variant)]
pub enum RevocationInfoChoice<'a> {
    Crl(CertificateList<'a>),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")]
    Other(OtherFormat<'a>),
}

/// `SignerInfo ::= SEQUENCE { version CMSVersion, sid SignerIdentifier,
///     digestAlgorithm DigestAlgorithmIdentifier,
///     signedAttrs [0] IMPLICIT SignedAttributes OPTIONAL,
///     signatureAlgorithm SignatureAlgorithmIdentifier,
///     signature SignatureValue,
///     unsignedAttrs [1] IMPLICIT UnsignedAttributes OPTIONAL }`
#[derive(Sequence)]
pub struct SignerInfo<'a> {
    pub version: CmsVersion,
    pub sid: SignerIdentifier<'a>,
    pub digest_algorithm: AlgorithmIdentifier<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub signed_attrs: Option<SetOf<Attribute<'a>>>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: OctetStringRef<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub unsigned_attrs: Option<SetOf<Attribute<'a>>>,
}

/// `SignerIdentifier ::= CHOICE { issuerAndSerialNumber IssuerAndSerialNumber,
///     subjectKeyIdentifier [0] SubjectKeyIdentifier }`, also the
/// `RecipientIdentifier` of key transport.
#[derive(Choice)]
pub enum SignerIdentifier<'a> {
    IssuerAndSerialNumber(IssuerAndSerialNumber<'a>),
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT")]
    SubjectKeyIdentifier(OctetStringRef<'a>),
}

/// `IssuerAndSerialNumber ::= SEQUENCE { issuer Name,
///     serialNumber CertificateSerialNumber }`
#[derive(Sequence)]
pub struct IssuerAndSerialNumber<'a> {
    pub issuer: Name<'a>,
    pub serial_number: IntegerRef<'a>,
}

/// `SigningTime ::= Time` and the other plain attribute values are read with
/// their own types; `SMIMECapabilities ::= SEQUENCE OF SMIMECapability`.
#[derive(Sequence)]
pub struct SmimeCapability<'a> {
    pub capability_id: ObjectIdentifier,
    pub parameters: Option<AnyRef<'a>>,
}

/// `SigningCertificateV2 ::= SEQUENCE { certs SEQUENCE OF ESSCertIDv2,
///     policies SEQUENCE OF PolicyInformation OPTIONAL }` (RFC 5035), the
/// signed attribute of a time-stamp token.
#[derive(Sequence)]
pub struct SigningCertificateV2<'a> {
    pub certs: Vec<EssCertIdV2<'a>>,
    pub policies: Option<Vec<PolicyInformation<'a>>>,
}

/// `SigningCertificate ::= SEQUENCE { certs SEQUENCE OF ESSCertID,
///     policies SEQUENCE OF PolicyInformation OPTIONAL }` (RFC 2634)
#[derive(Sequence)]
pub struct SigningCertificate<'a> {
    pub certs: Vec<EssCertId<'a>>,
    pub policies: Option<Vec<PolicyInformation<'a>>>,
}

/// `ESSCertIDv2 ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier
///     DEFAULT {algorithm id-sha256}, certHash OCTET STRING,
///     issuerSerial IssuerSerial OPTIONAL }`
#[derive(Sequence)]
pub struct EssCertIdV2<'a> {
    #[asn1(default = "sha256")]
    pub hash_algorithm: AlgorithmIdentifier<'a>,
    pub cert_hash: OctetStringRef<'a>,
    pub issuer_serial: Option<AnyRef<'a>>,
}

/// `ESSCertID ::= SEQUENCE { certHash OCTET STRING,
///     issuerSerial IssuerSerial OPTIONAL }` (SHA-1)
#[derive(Sequence)]
pub struct EssCertId<'a> {
    pub cert_hash: OctetStringRef<'a>,
    pub issuer_serial: Option<AnyRef<'a>>,
}

/// The DEFAULT of `ESSCertIDv2.hashAlgorithm`: SHA-256 without parameters.
pub fn sha256<'a>() -> AlgorithmIdentifier<'a> {
    AlgorithmIdentifier { algorithm: SHA256, parameters: None }
}

/// `CMSAlgorithmProtection ::= SEQUENCE {
///     digestAlgorithm DigestAlgorithmIdentifier,
///     signatureAlgorithm [1] SignatureAlgorithmIdentifier OPTIONAL,
///     macAlgorithm [2] MessageAuthenticationCodeAlgorithm OPTIONAL }` (RFC 6211)
#[derive(Sequence)]
pub struct CmsAlgorithmProtection<'a> {
    pub digest_algorithm: AlgorithmIdentifier<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub signature_algorithm: Option<AlgorithmIdentifier<'a>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub mac_algorithm: Option<AlgorithmIdentifier<'a>>,
}

// ---------------------------------------------------------------------------
// EnvelopedData

/// `EnvelopedData ::= SEQUENCE { version CMSVersion,
///     originatorInfo [0] IMPLICIT OriginatorInfo OPTIONAL,
///     recipientInfos RecipientInfos,
///     encryptedContentInfo EncryptedContentInfo,
///     unprotectedAttrs [1] IMPLICIT UnprotectedAttributes OPTIONAL }`
#[derive(Sequence)]
pub struct EnvelopedData<'a> {
    pub version: CmsVersion,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub originator_info: Option<OriginatorInfo<'a>>,
    pub recipient_infos: SetOf<RecipientInfo<'a>>,
    pub encrypted_content_info: EncryptedContentInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub unprotected_attrs: Option<SetOf<Attribute<'a>>>,
}

/// `OriginatorInfo ::= SEQUENCE { certs [0] IMPLICIT CertificateSet OPTIONAL,
///     crls [1] IMPLICIT RevocationInfoChoices OPTIONAL }`
#[derive(Sequence)]
pub struct OriginatorInfo<'a> {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub certs: Option<SetOfAsRead<CertificateChoices<'a>>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub crls: Option<SetOfAsRead<RevocationInfoChoice<'a>>>,
}

/// `RecipientInfo ::= CHOICE { ktri KeyTransRecipientInfo,
///     kari [1] KeyAgreeRecipientInfo, kekri [2] KEKRecipientInfo,
///     pwri [3] PasswordRecipientInfo, ori [4] OtherRecipientInfo }`
#[derive(Choice)]
pub enum RecipientInfo<'a> {
    Ktri(KeyTransRecipientInfo<'a>),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")]
    Kari(KeyAgreeRecipientInfo<'a>),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", constructed = "true")]
    Kekri(KekRecipientInfo<'a>),
    #[asn1(context_specific = "3", tag_mode = "IMPLICIT", constructed = "true")]
    Pwri(PasswordRecipientInfo<'a>),
    #[asn1(context_specific = "4", tag_mode = "IMPLICIT", constructed = "true")]
    Ori(OtherFormat<'a>),
}

/// `KeyTransRecipientInfo ::= SEQUENCE { version CMSVersion,
///     rid RecipientIdentifier,
///     keyEncryptionAlgorithm KeyEncryptionAlgorithmIdentifier,
///     encryptedKey EncryptedKey }`
#[derive(Sequence)]
pub struct KeyTransRecipientInfo<'a> {
    pub version: CmsVersion,
    pub rid: SignerIdentifier<'a>,
    pub key_encryption_algorithm: AlgorithmIdentifier<'a>,
    pub encrypted_key: OctetStringRef<'a>,
}

/// `KeyAgreeRecipientInfo ::= SEQUENCE { version CMSVersion,
///     originator [0] EXPLICIT OriginatorIdentifierOrKey,
///     ukm [1] EXPLICIT UserKeyingMaterial OPTIONAL,
///     keyEncryptionAlgorithm KeyEncryptionAlgorithmIdentifier,
///     recipientEncryptedKeys RecipientEncryptedKeys }`
#[derive(Sequence)]
pub struct KeyAgreeRecipientInfo<'a> {
    pub version: CmsVersion,
    #[asn1(context_specific = "0")]
    pub originator: OriginatorIdentifierOrKey<'a>,
    #[asn1(context_specific = "1", optional = "true")]
    pub ukm: Option<OctetStringRef<'a>>,
    pub key_encryption_algorithm: AlgorithmIdentifier<'a>,
    pub recipient_encrypted_keys: Vec<RecipientEncryptedKey<'a>>,
}

/// `OriginatorIdentifierOrKey ::= CHOICE {
///     issuerAndSerialNumber IssuerAndSerialNumber,
///     subjectKeyIdentifier [0] SubjectKeyIdentifier,
///     originatorKey [1] OriginatorPublicKey }`
#[derive(Choice)]
pub enum OriginatorIdentifierOrKey<'a> {
    IssuerAndSerialNumber(IssuerAndSerialNumber<'a>),
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT")]
    SubjectKeyIdentifier(OctetStringRef<'a>),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")]
    OriginatorKey(OriginatorPublicKey<'a>),
}

/// `OriginatorPublicKey ::= SEQUENCE { algorithm AlgorithmIdentifier,
///     publicKey BIT STRING }`
#[derive(Sequence)]
pub struct OriginatorPublicKey<'a> {
    pub algorithm: AlgorithmIdentifier<'a>,
    pub public_key: BitStringRef<'a>,
}

/// `RecipientEncryptedKey ::= SEQUENCE { rid KeyAgreeRecipientIdentifier,
///     encryptedKey EncryptedKey }`
#[derive(Sequence)]
pub struct RecipientEncryptedKey<'a> {
    pub rid: KeyAgreeRecipientIdentifier<'a>,
    pub encrypted_key: OctetStringRef<'a>,
}

/// `KeyAgreeRecipientIdentifier ::= CHOICE {
///     issuerAndSerialNumber IssuerAndSerialNumber,
///     rKeyId [0] IMPLICIT RecipientKeyIdentifier }`
#[derive(Choice)]
pub enum KeyAgreeRecipientIdentifier<'a> {
    IssuerAndSerialNumber(IssuerAndSerialNumber<'a>),
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true")]
    RKeyId(KeyIdentifier<'a>),
}

/// `RecipientKeyIdentifier ::= SEQUENCE { subjectKeyIdentifier
///     SubjectKeyIdentifier, date GeneralizedTime OPTIONAL,
///     other OtherKeyAttribute OPTIONAL }`, and `KEKIdentifier`, of the same
/// shape with a `keyIdentifier OCTET STRING` first.
#[derive(Sequence)]
pub struct KeyIdentifier<'a> {
    pub key_identifier: OctetStringRef<'a>,
    pub date: Option<GeneralizedTime>,
    pub other: Option<OtherKeyAttribute<'a>>,
}

/// `OtherKeyAttribute ::= SEQUENCE { keyAttrId OBJECT IDENTIFIER,
///     keyAttr ANY DEFINED BY keyAttrId OPTIONAL }`
#[derive(Sequence)]
pub struct OtherKeyAttribute<'a> {
    pub key_attr_id: ObjectIdentifier,
    pub key_attr: Option<AnyRef<'a>>,
}

/// `KEKRecipientInfo ::= SEQUENCE { version CMSVersion, kekid KEKIdentifier,
///     keyEncryptionAlgorithm KeyEncryptionAlgorithmIdentifier,
///     encryptedKey EncryptedKey }`
#[derive(Sequence)]
pub struct KekRecipientInfo<'a> {
    pub version: CmsVersion,
    pub kekid: KeyIdentifier<'a>,
    pub key_encryption_algorithm: AlgorithmIdentifier<'a>,
    pub encrypted_key: OctetStringRef<'a>,
}

/// `PasswordRecipientInfo ::= SEQUENCE { version CMSVersion,
///     keyDerivationAlgorithm [0] KeyDerivationAlgorithmIdentifier OPTIONAL,
///     keyEncryptionAlgorithm KeyEncryptionAlgorithmIdentifier,
///     encryptedKey EncryptedKey }`
#[derive(Sequence)]
pub struct PasswordRecipientInfo<'a> {
    pub version: CmsVersion,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub key_derivation_algorithm: Option<AlgorithmIdentifier<'a>>,
    pub key_encryption_algorithm: AlgorithmIdentifier<'a>,
    pub encrypted_key: OctetStringRef<'a>,
}

/// `EncryptedContentInfo ::= SEQUENCE { contentType ContentType,
///     contentEncryptionAlgorithm ContentEncryptionAlgorithmIdentifier,
///     encryptedContent [0] IMPLICIT EncryptedContent OPTIONAL }`
#[derive(Sequence)]
pub struct EncryptedContentInfo<'a> {
    pub content_type: ObjectIdentifier,
    pub content_encryption_algorithm: AlgorithmIdentifier<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    pub encrypted_content: Option<OctetStringRef<'a>>,
}

// ---------------------------------------------------------------------------
// EncryptedData and DigestedData

/// `EncryptedData ::= SEQUENCE { version CMSVersion,
///     encryptedContentInfo EncryptedContentInfo,
///     unprotectedAttrs [1] IMPLICIT UnprotectedAttributes OPTIONAL }`
#[derive(Sequence)]
pub struct EncryptedData<'a> {
    pub version: CmsVersion,
    pub encrypted_content_info: EncryptedContentInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub unprotected_attrs: Option<SetOf<Attribute<'a>>>,
}

/// `DigestedData ::= SEQUENCE { version CMSVersion,
///     digestAlgorithm DigestAlgorithmIdentifier,
///     encapContentInfo EncapsulatedContentInfo, digest Digest }`
#[derive(Sequence)]
pub struct DigestedData<'a> {
    pub version: CmsVersion,
    pub digest_algorithm: AlgorithmIdentifier<'a>,
    pub encap_content_info: EncapsulatedContentInfo<'a>,
    pub digest: OctetStringRef<'a>,
}
