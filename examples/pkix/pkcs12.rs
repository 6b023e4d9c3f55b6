//! PKCS#12 files (RFC 7292): the PFX with its MAC, the authenticated safe of
//! ContentInfos, the safe contents and the bag kinds. Everything borrows
//! from the input.

use tavrin::asn1::{AnyRef, ObjectIdentifier, OctetStringRef, SetOf};
use tavrin_derive::{Enumerated, Sequence};

use super::cms::ContentInfo;
use super::types::{AlgorithmIdentifier, Attribute};

/// `PFX ::= SEQUENCE { version INTEGER {v3(3)}(v3,...), authSafe ContentInfo,
///     macData MacData OPTIONAL }`
#[derive(Sequence)]
pub struct Pfx<'a> {
    pub version: PfxVersion,
    pub auth_safe: ContentInfo<'a>,
    pub mac_data: Option<MacData<'a>>,
}

/// The one version of a PFX.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum PfxVersion {
    V3 = 3,
}

fn one() -> u32 {
    1
}

/// `MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING,
///     iterations INTEGER DEFAULT 1 }`
#[derive(Sequence)]
pub struct MacData<'a> {
    pub mac: DigestInfo<'a>,
    pub mac_salt: OctetStringRef<'a>,
    #[asn1(default = "one")]
    pub iterations: u32,
}

/// `DigestInfo ::= SEQUENCE { digestAlgorithm DigestAlgorithmIdentifier,
///     digest Digest }`
#[derive(Sequence)]
pub struct DigestInfo<'a> {
    pub digest_algorithm: AlgorithmIdentifier<'a>,
    pub digest: OctetStringRef<'a>,
}

/// `AuthenticatedSafe ::= SEQUENCE OF ContentInfo`: data, encryptedData or
/// envelopedData.
pub type AuthenticatedSafe<'a> = Vec<ContentInfo<'a>>;

/// `SafeContents ::= SEQUENCE OF SafeBag`
pub type SafeContents<'a> = Vec<SafeBag<'a>>;

/// `SafeBag ::= SEQUENCE { bagId BAG-TYPE.&id,
///     bagValue [0] EXPLICIT BAG-TYPE.&Type({PKCS12BagSet}{@bagId}),
///     bagAttributes SET OF PKCS12Attribute OPTIONAL }`
#[derive(Sequence)]
pub struct SafeBag<'a> {
    pub bag_id: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    pub bag_value: AnyRef<'a>,
    pub bag_attributes: Option<SetOf<Attribute<'a>>>,
}

/// `CertBag ::= SEQUENCE { certId BAG-TYPE.&id,
///     certValue [0] EXPLICIT BAG-TYPE.&Type }`, and `CRLBag` and
/// `SecretBag`, of the same shape. The value of an X.509 certificate or CRL
/// is an OCTET STRING holding its DER.
#[derive(Sequence)]
pub struct TypedBag<'a> {
    pub id: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    pub value: AnyRef<'a>,
}
