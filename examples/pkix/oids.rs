//! The well-known OBJECT IDENTIFIERs that the rows dispatch on, and the
//! DEFAULT algorithms of the types.

use tavrin::asn1::ObjectIdentifier;

// key algorithms
pub const RSA_ENCRYPTION: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.1.1");
pub const RSASSA_PSS: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.1.10");
pub const EC_PUBLIC_KEY: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.10045.2.1");
pub const X25519: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.101.110");
pub const X448: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.101.111");
pub const ED25519: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.101.112");
pub const ED448: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.101.113");
pub const DSA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.10040.4.1");
pub const DH_KEY_AGREEMENT: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.3.1");
pub const DH_PUBLIC_NUMBER: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.10046.2.1");

// digests and MACs
pub const SHA256: ObjectIdentifier = ObjectIdentifier::from_dotted("2.16.840.1.101.3.4.2.1");
pub const HMAC_WITH_SHA1: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.2.7");

// extensions, policy qualifiers, the extension request
pub const SUBJECT_KEY_IDENTIFIER: ObjectIdentifier = ObjectIdentifier::from_dotted("2.5.29.14");
pub const CPS: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.6.1.5.5.7.2.1");
pub const USER_NOTICE: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.6.1.5.5.7.2.2");
pub const EXTENSION_REQUEST: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.14");

// content types
pub const DATA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.7.1");
pub const SIGNED_DATA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.7.2");
pub const ENVELOPED_DATA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.7.3");
pub const DIGESTED_DATA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.7.5");
pub const ENCRYPTED_DATA: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.7.6");
pub const TST_INFO: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.1.4");

// attributes
pub const CONTENT_TYPE: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.3");
pub const MESSAGE_DIGEST: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.4");
pub const SIGNING_TIME: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.5");
pub const SMIME_CAPABILITIES: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.15");
pub const FRIENDLY_NAME: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.20");
pub const LOCAL_KEY_ID: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.21");
pub const SIGNING_CERTIFICATE: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.2.12");
pub const SIGNING_CERTIFICATE_V2: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.16.2.47");
pub const ALGORITHM_PROTECTION: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.52");

// the types of PKCS#12 certificate and CRL bags
pub const X509_CERTIFICATE: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.22.1");
pub const X509_CRL: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.113549.1.9.23.1");

// OCSP
pub const OCSP_BASIC: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.6.1.5.5.7.48.1.1");
pub const OCSP_NONCE: ObjectIdentifier = ObjectIdentifier::from_dotted("1.3.6.1.5.5.7.48.1.2");
