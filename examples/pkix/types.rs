//! The PKIX structures as a user of the derives writes them: X.509
//! certificates and CRLs (RFC 5280), PKCS#10 certification requests
//! (RFC 2986), PKCS#8 private keys (RFC 5958), and the common extensions.
//! Everything borrows from the input.

use tavrin::asn1::{
    AnyRef, BitStringRef, BmpStringRef, GeneralizedTime, Ia5StringRef, IntegerRef, ObjectIdentifier,
    PrintableStringRef, SetOf, TeletexStringRef, UniversalStringRef, UtcTime, Utf8StringRef, VisibleStringRef,
};
use tavrin_derive::{Choice, Enumerated, Sequence, ValueOrd};

fn v1() -> Version {
    Version::V1
}

fn not_critical() -> bool {
    false
}

// ---------------------------------------------------------------------------
// Certificates

/// `Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
///     signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }`
#[derive(Sequence)]
pub struct Certificate<'a> {
    pub tbs_certificate: TbsCertificate<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
}

/// `Version ::= INTEGER { v1(0), v2(1), v3(2) }`
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum Version {
    V1 = 0,
    V2 = 1,
    V3 = 2,
}

/// `TBSCertificate ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
///     serialNumber, signature, issuer, validity, subject, subjectPublicKeyInfo,
///     issuerUniqueID [1] IMPLICIT UniqueIdentifier OPTIONAL,
///     subjectUniqueID [2] IMPLICIT UniqueIdentifier OPTIONAL,
///     extensions [3] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    pub version: Version,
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

/// `AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
///     parameters ANY DEFINED BY algorithm OPTIONAL }`
#[derive(Sequence, Clone, Copy, Debug, PartialEq, Eq)]
pub struct AlgorithmIdentifier<'a> {
    pub algorithm: ObjectIdentifier,
    pub parameters: Option<AnyRef<'a>>,
}

/// `Validity ::= SEQUENCE { notBefore Time, notAfter Time }`
#[derive(Sequence)]
pub struct Validity {
    pub not_before: Time,
    pub not_after: Time,
}

/// `Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }`
#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
pub enum Time {
    #[asn1(type = "UTCTime")]
    Utc(UtcTime),
    #[asn1(type = "GeneralizedTime")]
    General(GeneralizedTime),
}

/// `SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier,
///     subjectPublicKey BIT STRING }`
#[derive(Sequence)]
pub struct SubjectPublicKeyInfo<'a> {
    pub algorithm: AlgorithmIdentifier<'a>,
    pub subject_public_key: BitStringRef<'a>,
}

/// `RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }`
/// (RFC 8017), the content of an RSA subjectPublicKey.
#[derive(Sequence)]
pub struct RsaPublicKey<'a> {
    pub modulus: IntegerRef<'a>,
    pub public_exponent: IntegerRef<'a>,
}

/// `Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
///     critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }`
#[derive(Sequence)]
pub struct Extension<'a> {
    pub extn_id: ObjectIdentifier,
    #[asn1(default = "not_critical")]
    pub critical: bool,
    #[asn1(type = "OCTET STRING")]
    pub extn_value: &'a [u8],
}

// ---------------------------------------------------------------------------
// Names

/// `AttributeTypeAndValue ::= SEQUENCE { type AttributeType, value AttributeValue }`,
/// the value kept as it is: its syntax depends on the type.
#[derive(Sequence, ValueOrd, Clone, Copy)]
pub struct AttributeTypeAndValue<'a> {
    pub oid: ObjectIdentifier,
    pub value: AnyRef<'a>,
}

/// `RelativeDistinguishedName ::= SET SIZE (1..MAX) OF AttributeTypeAndValue`
pub type RelativeDistinguishedName<'a> = SetOf<AttributeTypeAndValue<'a>>;

/// `RDNSequence ::= SEQUENCE OF RelativeDistinguishedName`
pub type RdnSequence<'a> = Vec<RelativeDistinguishedName<'a>>;

/// `Name ::= CHOICE { rdnSequence RDNSequence }`: with one alternative, the
/// RDNSequence itself.
pub type Name<'a> = RdnSequence<'a>;

/// `DirectoryString ::= CHOICE { teletexString TeletexString,
///     printableString PrintableString, universalString UniversalString,
///     utf8String UTF8String, bmpString BMPString }`
#[derive(Choice, Clone, Copy, Debug)]
pub enum DirectoryString<'a> {
    Teletex(TeletexStringRef<'a>),
    Printable(PrintableStringRef<'a>),
    Universal(UniversalStringRef<'a>),
    Utf8(Utf8StringRef<'a>),
    Bmp(BmpStringRef<'a>),
}

impl DirectoryString<'_> {
    /// The text; a TeletexString, which has no one mapping to Unicode, is
    /// shown as Latin-1.
    pub fn text(&self) -> String {
        match self {
            DirectoryString::Teletex(s) => s.as_bytes().iter().map(|&b| char::from(b)).collect(),
            DirectoryString::Printable(s) => s.as_str().to_string(),
            DirectoryString::Universal(s) => s.to_string(),
            DirectoryString::Utf8(s) => s.as_str().to_string(),
            DirectoryString::Bmp(s) => s.to_string(),
        }
    }
}

// ---------------------------------------------------------------------------
// CRLs

/// `CertificateList ::= SEQUENCE { tbsCertList TBSCertList,
///     signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }`
#[derive(Sequence)]
pub struct CertificateList<'a> {
    pub tbs_cert_list: TbsCertList<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
}

/// `TBSCertList ::= SEQUENCE { version Version OPTIONAL, signature, issuer,
///     thisUpdate Time, nextUpdate Time OPTIONAL,
///     revokedCertificates SEQUENCE OF RevokedCertificate OPTIONAL,
///     crlExtensions [0] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct TbsCertList<'a> {
    pub version: Option<Version>,
    pub signature: AlgorithmIdentifier<'a>,
    pub issuer: Name<'a>,
    pub this_update: Time,
    pub next_update: Option<Time>,
    pub revoked_certificates: Option<Vec<RevokedCertificate<'a>>>,
    #[asn1(context_specific = "0", optional = "true")]
    pub crl_extensions: Option<Vec<Extension<'a>>>,
}

/// `SEQUENCE { userCertificate CertificateSerialNumber, revocationDate Time,
///     crlEntryExtensions Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct RevokedCertificate<'a> {
    pub user_certificate: IntegerRef<'a>,
    pub revocation_date: Time,
    pub crl_entry_extensions: Option<Vec<Extension<'a>>>,
}

/// `CRLReason ::= ENUMERATED { ... }` (value 7 is not used)
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum CrlReason {
    Unspecified = 0,
    KeyCompromise = 1,
    CaCompromise = 2,
    AffiliationChanged = 3,
    Superseded = 4,
    CessationOfOperation = 5,
    CertificateHold = 6,
    RemoveFromCrl = 8,
    PrivilegeWithdrawn = 9,
    AaCompromise = 10,
}

// ---------------------------------------------------------------------------
// PKCS#10 requests

/// `CertificationRequest ::= SEQUENCE { certificationRequestInfo,
///     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }`
#[derive(Sequence)]
pub struct CertificationRequest<'a> {
    pub certification_request_info: CertificationRequestInfo<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
}

/// `version INTEGER { v1(0) }` of a request.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum RequestVersion {
    V1 = 0,
}

/// `CertificationRequestInfo ::= SEQUENCE { version, subject Name,
///     subjectPKInfo SubjectPublicKeyInfo, attributes [0] IMPLICIT Attributes }`
#[derive(Sequence)]
pub struct CertificationRequestInfo<'a> {
    pub version: RequestVersion,
    pub subject: Name<'a>,
    pub subject_pk_info: SubjectPublicKeyInfo<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true")]
    pub attributes: SetOf<Attribute<'a>>,
}

/// `Attribute ::= SEQUENCE { type OBJECT IDENTIFIER, values SET OF ANY }`
#[derive(Sequence)]
pub struct Attribute<'a> {
    pub attr_type: ObjectIdentifier,
    pub values: SetOf<AnyRef<'a>>,
}

// ---------------------------------------------------------------------------
// PKCS#8 private keys

/// `Version ::= INTEGER { v1(0), v2(1) }` of a private key.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum KeyVersion {
    V1 = 0,
    V2 = 1,
}

/// `OneAsymmetricKey ::= SEQUENCE { version Version,
///     privateKeyAlgorithm AlgorithmIdentifier, privateKey OCTET STRING,
///     attributes [0] IMPLICIT Attributes OPTIONAL, ...,
///     publicKey [1] IMPLICIT BIT STRING OPTIONAL, ... }`
#[derive(Sequence)]
pub struct OneAsymmetricKey<'a> {
    pub version: KeyVersion,
    pub private_key_algorithm: AlgorithmIdentifier<'a>,
    #[asn1(type = "OCTET STRING")]
    pub private_key: &'a [u8],
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub attributes: Option<SetOf<Attribute<'a>>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub public_key: Option<BitStringRef<'a>>,
}

/// `RSAPrivateKey ::= SEQUENCE { version, modulus, publicExponent,
///     privateExponent, prime1, prime2, exponent1, exponent2, coefficient,
///     otherPrimeInfos OtherPrimeInfos OPTIONAL }` (RFC 8017)
#[derive(Sequence)]
pub struct RsaPrivateKey<'a> {
    pub version: u8,
    pub modulus: IntegerRef<'a>,
    pub public_exponent: IntegerRef<'a>,
    pub private_exponent: IntegerRef<'a>,
    pub prime1: IntegerRef<'a>,
    pub prime2: IntegerRef<'a>,
    pub exponent1: IntegerRef<'a>,
    pub exponent2: IntegerRef<'a>,
    pub coefficient: IntegerRef<'a>,
    pub other_prime_infos: Option<Vec<AnyRef<'a>>>,
}

/// `ECPrivateKey ::= SEQUENCE { version INTEGER { ecPrivkeyVer1(1) },
///     privateKey OCTET STRING, parameters [0] ECParameters OPTIONAL,
///     publicKey [1] BIT STRING OPTIONAL }` (RFC 5915)
#[derive(Sequence)]
pub struct EcPrivateKey<'a> {
    pub version: u8,
    #[asn1(type = "OCTET STRING")]
    pub private_key: &'a [u8],
    #[asn1(context_specific = "0", optional = "true")]
    pub parameters: Option<AnyRef<'a>>,
    #[asn1(context_specific = "1", optional = "true")]
    pub public_key: Option<BitStringRef<'a>>,
}

// ---------------------------------------------------------------------------
// Extensions

/// `GeneralName ::= CHOICE { otherName [0] OtherName, rfc822Name [1] IA5String,
///     dNSName [2] IA5String, x400Address [3] ORAddress, directoryName [4] Name,
///     ediPartyName [5] EDIPartyName, uniformResourceIdentifier [6] IA5String,
///     iPAddress [7] OCTET STRING, registeredID [8] OBJECT IDENTIFIER }`,
/// IMPLICIT tags but for the Name, a CHOICE, whose tag is EXPLICIT. The
/// ORAddress is kept undecoded.
#[derive(Choice)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum GeneralName<'a> {
    #[asn1(context_specific = "0", constructed = "true")]
    OtherName(OtherName<'a>),
    #[asn1(context_specific = "1", type = "IA5String")]
    Rfc822Name(&'a str),
    #[asn1(context_specific = "2", type = "IA5String")]
    DnsName(&'a str),
    #[asn1(context_specific = "3", constructed = "true")]
    X400Address(AnyRef<'a>),
    #[asn1(context_specific = "4", tag_mode = "EXPLICIT", constructed = "true")]
    DirectoryName(Name<'a>),
    #[asn1(context_specific = "5", constructed = "true")]
    EdiPartyName(EdiPartyName<'a>),
    #[asn1(context_specific = "6", type = "IA5String")]
    Uri(&'a str),
    #[asn1(context_specific = "7", type = "OCTET STRING")]
    IpAddress(&'a [u8]),
    #[asn1(context_specific = "8")]
    RegisteredId(ObjectIdentifier),
}

/// `OtherName ::= SEQUENCE { type-id OBJECT IDENTIFIER,
///     value [0] EXPLICIT ANY DEFINED BY type-id }`
#[derive(Sequence)]
pub struct OtherName<'a> {
    pub type_id: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    pub value: AnyRef<'a>,
}

/// `EDIPartyName ::= SEQUENCE { nameAssigner [0] DirectoryString OPTIONAL,
///     partyName [1] DirectoryString }`, EXPLICIT tags as DirectoryString is a CHOICE.
#[derive(Sequence)]
pub struct EdiPartyName<'a> {
    #[asn1(context_specific = "0", optional = "true")]
    pub name_assigner: Option<DirectoryString<'a>>,
    #[asn1(context_specific = "1")]
    pub party_name: DirectoryString<'a>,
}

/// `GeneralNames ::= SEQUENCE SIZE (1..MAX) OF GeneralName`
pub type GeneralNames<'a> = Vec<GeneralName<'a>>;

/// `BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
///     pathLenConstraint INTEGER (0..MAX) OPTIONAL }`
#[derive(Sequence)]
pub struct BasicConstraints {
    #[asn1(default = "not_critical")]
    pub ca: bool,
    pub path_len_constraint: Option<u32>,
}

/// `AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] KeyIdentifier OPTIONAL,
///     authorityCertIssuer [1] GeneralNames OPTIONAL,
///     authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct AuthorityKeyIdentifier<'a> {
    #[asn1(context_specific = "0", type = "OCTET STRING", optional = "true")]
    pub key_identifier: Option<&'a [u8]>,
    #[asn1(context_specific = "1", constructed = "true", optional = "true")]
    pub authority_cert_issuer: Option<GeneralNames<'a>>,
    #[asn1(context_specific = "2", optional = "true")]
    pub authority_cert_serial_number: Option<IntegerRef<'a>>,
}

/// `DistributionPoint ::= SEQUENCE { distributionPoint [0] DistributionPointName OPTIONAL,
///     reasons [1] ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct DistributionPoint<'a> {
    #[asn1(context_specific = "0", tag_mode = "EXPLICIT", optional = "true")]
    pub distribution_point: Option<DistributionPointName<'a>>,
    #[asn1(context_specific = "1", optional = "true")]
    pub reasons: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "2", constructed = "true", optional = "true")]
    pub crl_issuer: Option<GeneralNames<'a>>,
}

/// `DistributionPointName ::= CHOICE { fullName [0] GeneralNames,
///     nameRelativeToCRLIssuer [1] RelativeDistinguishedName }`
#[derive(Choice)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum DistributionPointName<'a> {
    #[asn1(context_specific = "0", constructed = "true")]
    FullName(GeneralNames<'a>),
    #[asn1(context_specific = "1", constructed = "true")]
    NameRelativeToCrlIssuer(RelativeDistinguishedName<'a>),
}

/// `PolicyInformation ::= SEQUENCE { policyIdentifier CertPolicyId,
///     policyQualifiers SEQUENCE SIZE (1..MAX) OF PolicyQualifierInfo OPTIONAL }`
#[derive(Sequence)]
pub struct PolicyInformation<'a> {
    pub policy_identifier: ObjectIdentifier,
    pub policy_qualifiers: Option<Vec<PolicyQualifierInfo<'a>>>,
}

/// `PolicyQualifierInfo ::= SEQUENCE { policyQualifierId, qualifier ANY }`:
/// an IA5String CPS pointer or a [`UserNotice`] by the id.
#[derive(Sequence)]
pub struct PolicyQualifierInfo<'a> {
    pub policy_qualifier_id: ObjectIdentifier,
    pub qualifier: AnyRef<'a>,
}

/// `UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL,
///     explicitText DisplayText OPTIONAL }`
#[derive(Sequence)]
pub struct UserNotice<'a> {
    pub notice_ref: Option<NoticeReference<'a>>,
    pub explicit_text: Option<DisplayText<'a>>,
}

/// `NoticeReference ::= SEQUENCE { organization DisplayText,
///     noticeNumbers SEQUENCE OF INTEGER }`
#[derive(Sequence)]
pub struct NoticeReference<'a> {
    pub organization: DisplayText<'a>,
    pub notice_numbers: Vec<IntegerRef<'a>>,
}

/// `DisplayText ::= CHOICE { ia5String IA5String, visibleString VisibleString,
///     bmpString BMPString, utf8String UTF8String }`
#[derive(Choice)]
pub enum DisplayText<'a> {
    Ia5(Ia5StringRef<'a>),
    Visible(VisibleStringRef<'a>),
    Bmp(BmpStringRef<'a>),
    Utf8(Utf8StringRef<'a>),
}

/// `AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
///     accessLocation GeneralName }`
#[derive(Sequence)]
pub struct AccessDescription<'a> {
    pub access_method: ObjectIdentifier,
    pub access_location: GeneralName<'a>,
}

/// `PrivateKeyUsagePeriod ::= SEQUENCE { notBefore [0] GeneralizedTime OPTIONAL,
///     notAfter [1] GeneralizedTime OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct PrivateKeyUsagePeriod {
    #[asn1(context_specific = "0", optional = "true")]
    pub not_before: Option<GeneralizedTime>,
    #[asn1(context_specific = "1", optional = "true")]
    pub not_after: Option<GeneralizedTime>,
}

/// `NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees OPTIONAL,
///     excludedSubtrees [1] GeneralSubtrees OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct NameConstraints<'a> {
    #[asn1(context_specific = "0", constructed = "true", optional = "true")]
    pub permitted_subtrees: Option<Vec<GeneralSubtree<'a>>>,
    #[asn1(context_specific = "1", constructed = "true", optional = "true")]
    pub excluded_subtrees: Option<Vec<GeneralSubtree<'a>>>,
}

fn zero() -> u32 {
    0
}

/// `GeneralSubtree ::= SEQUENCE { base GeneralName,
///     minimum [0] BaseDistance DEFAULT 0, maximum [1] BaseDistance OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct GeneralSubtree<'a> {
    pub base: GeneralName<'a>,
    #[asn1(context_specific = "0", default = "zero")]
    pub minimum: u32,
    #[asn1(context_specific = "1", optional = "true")]
    pub maximum: Option<u32>,
}

/// `PolicyConstraints ::= SEQUENCE { requireExplicitPolicy [0] SkipCerts OPTIONAL,
///     inhibitPolicyMapping [1] SkipCerts OPTIONAL }`
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
pub struct PolicyConstraints {
    #[asn1(context_specific = "0", optional = "true")]
    pub require_explicit_policy: Option<u32>,
    #[asn1(context_specific = "1", optional = "true")]
    pub inhibit_policy_mapping: Option<u32>,
}

// The PEM labels of the objects read, legacy forms included.

impl tavrin::PemLabel for Certificate<'_> {
    const PEM_LABEL: &'static str = "CERTIFICATE";
    fn accepts_label(label: &str) -> bool {
        matches!(label, "CERTIFICATE" | "X509 CERTIFICATE")
    }
}

impl tavrin::PemLabel for CertificateList<'_> {
    const PEM_LABEL: &'static str = "X509 CRL";
}

impl tavrin::PemLabel for CertificationRequest<'_> {
    const PEM_LABEL: &'static str = "CERTIFICATE REQUEST";
    fn accepts_label(label: &str) -> bool {
        matches!(label, "CERTIFICATE REQUEST" | "NEW CERTIFICATE REQUEST")
    }
}

impl tavrin::PemLabel for OneAsymmetricKey<'_> {
    const PEM_LABEL: &'static str = "PRIVATE KEY";
}
