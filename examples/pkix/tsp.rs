//! Time-stamps (RFC 3161): requests, replies, and the TSTInfo that a token
//! (a SignedData) carries. IMPLICIT tags as in the RFC's module. Everything
//! borrows from the input.

use tavrin::asn1::{BitStringRef, GeneralizedTime, IntegerRef, ObjectIdentifier, OctetStringRef, Utf8StringRef};
use tavrin_derive::{Enumerated, Sequence};

use super::cms::ContentInfo;
use super::types::{AlgorithmIdentifier, Extension, GeneralName};

/// `version INTEGER { v1(1) }` of a request and of a TSTInfo.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum TspVersion {
    V1 = 1,
}

fn no() -> bool {
    false
}

/// `TimeStampReq ::= SEQUENCE { version INTEGER { v1(1) },
///     messageImprint MessageImprint, reqPolicy TSAPolicyId OPTIONAL,
///     nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE,
///     extensions [0] IMPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct TimeStampReq<'a> {
    pub version: TspVersion,
    pub message_imprint: MessageImprint<'a>,
    pub req_policy: Option<ObjectIdentifier>,
    pub nonce: Option<IntegerRef<'a>>,
    #[asn1(default = "no")]
    pub cert_req: bool,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub extensions: Option<Vec<Extension<'a>>>,
}

/// `MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
///     hashedMessage OCTET STRING }`
#[derive(Sequence)]
pub struct MessageImprint<'a> {
    pub hash_algorithm: AlgorithmIdentifier<'a>,
    pub hashed_message: OctetStringRef<'a>,
}

/// `TimeStampResp ::= SEQUENCE { status PKIStatusInfo,
///     timeStampToken TimeStampToken OPTIONAL }`
#[derive(Sequence)]
pub struct TimeStampResp<'a> {
    pub status: PkiStatusInfo<'a>,
    pub time_stamp_token: Option<ContentInfo<'a>>,
}

/// `PKIStatusInfo ::= SEQUENCE { status PKIStatus,
///     statusString PKIFreeText OPTIONAL, failInfo PKIFailureInfo OPTIONAL }`
#[derive(Sequence)]
pub struct PkiStatusInfo<'a> {
    pub status: PkiStatus,
    pub status_string: Option<Vec<Utf8StringRef<'a>>>,
    pub fail_info: Option<BitStringRef<'a>>,
}

/// `PKIStatus ::= INTEGER { granted(0), grantedWithMods(1), rejection(2),
///     waiting(3), revocationWarning(4), revocationNotification(5) }`
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum PkiStatus {
    Granted = 0,
    GrantedWithMods = 1,
    Rejection = 2,
    Waiting = 3,
    RevocationWarning = 4,
    RevocationNotification = 5,
}

/// `TSTInfo ::= SEQUENCE { version INTEGER { v1(1) }, policy TSAPolicyId,
///     messageImprint MessageImprint, serialNumber INTEGER,
///     genTime GeneralizedTime, accuracy Accuracy OPTIONAL,
///     ordering BOOLEAN DEFAULT FALSE, nonce INTEGER OPTIONAL,
///     tsa [0] GeneralName OPTIONAL, extensions [1] IMPLICIT Extensions OPTIONAL }`;
/// the tag of `tsa` is EXPLICIT, as GeneralName is a CHOICE.
#[derive(Sequence)]
pub struct TstInfo<'a> {
    pub version: TspVersion,
    pub policy: ObjectIdentifier,
    pub message_imprint: MessageImprint<'a>,
    pub serial_number: IntegerRef<'a>,
    pub gen_time: GeneralizedTime,
    pub accuracy: Option<Accuracy>,
    #[asn1(default = "no")]
    pub ordering: bool,
    pub nonce: Option<IntegerRef<'a>>,
    #[asn1(context_specific = "0", optional = "true")]
    pub tsa: Option<GeneralName<'a>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true", optional = "true")]
    pub extensions: Option<Vec<Extension<'a>>>,
}

/// `Accuracy ::= SEQUENCE { seconds INTEGER OPTIONAL,
///     millis [0] INTEGER (1..999) OPTIONAL, micros [1] INTEGER (1..999) OPTIONAL }`
#[derive(Sequence)]
pub struct Accuracy {
    pub seconds: Option<u32>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    pub millis: Option<u16>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub micros: Option<u16>,
}
