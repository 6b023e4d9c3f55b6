//! OCSP requests and responses (RFC 6960), EXPLICIT tags as in the RFC's
//! module. Everything borrows from the input.

use tavrin::asn1::{BitStringRef, GeneralizedTime, IntegerRef, Null, ObjectIdentifier, OctetStringRef};
use tavrin_derive::{Choice, Enumerated, Sequence};

use super::types::{AlgorithmIdentifier, Certificate, CrlReason, Extension, GeneralName, Name};

/// `Version ::= INTEGER { v1(0) }`
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
pub enum OcspVersion {
    V1 = 0,
}

fn v1() -> OcspVersion {
    OcspVersion::V1
}

/// `OCSPRequest ::= SEQUENCE { tbsRequest TBSRequest,
///     optionalSignature [0] EXPLICIT Signature OPTIONAL }`
#[derive(Sequence)]
pub struct OcspRequest<'a> {
    pub tbs_request: TbsRequest<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    pub optional_signature: Option<OcspSignature<'a>>,
}

/// `TBSRequest ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
///     requestorName [1] EXPLICIT GeneralName OPTIONAL,
///     requestList SEQUENCE OF Request,
///     requestExtensions [2] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct TbsRequest<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    pub version: OcspVersion,
    #[asn1(context_specific = "1", optional = "true")]
    pub requestor_name: Option<GeneralName<'a>>,
    pub request_list: Vec<Request<'a>>,
    #[asn1(context_specific = "2", optional = "true")]
    pub request_extensions: Option<Vec<Extension<'a>>>,
}

/// `Signature ::= SEQUENCE { signatureAlgorithm AlgorithmIdentifier,
///     signature BIT STRING, certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }`
#[derive(Sequence)]
pub struct OcspSignature<'a> {
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    pub certs: Option<Vec<Certificate<'a>>>,
}

/// `Request ::= SEQUENCE { reqCert CertID,
///     singleRequestExtensions [0] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct Request<'a> {
    pub req_cert: CertId<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    pub single_request_extensions: Option<Vec<Extension<'a>>>,
}

/// `CertID ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
///     issuerNameHash OCTET STRING, issuerKeyHash OCTET STRING,
///     serialNumber CertificateSerialNumber }`
#[derive(Sequence)]
pub struct CertId<'a> {
    pub hash_algorithm: AlgorithmIdentifier<'a>,
    pub issuer_name_hash: OctetStringRef<'a>,
    pub issuer_key_hash: OctetStringRef<'a>,
    pub serial_number: IntegerRef<'a>,
}

/// `OCSPResponse ::= SEQUENCE { responseStatus OCSPResponseStatus,
///     responseBytes [0] EXPLICIT ResponseBytes OPTIONAL }`
#[derive(Sequence)]
pub struct OcspResponse<'a> {
    pub response_status: OcspResponseStatus,
    #[asn1(context_specific = "0", optional = "true")]
    pub response_bytes: Option<ResponseBytes<'a>>,
}

/// `OCSPResponseStatus ::= ENUMERATED { ... }` (value 4 is not used)
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum OcspResponseStatus {
    Successful = 0,
    MalformedRequest = 1,
    InternalError = 2,
    TryLater = 3,
    SigRequired = 5,
    Unauthorized = 6,
}

/// `ResponseBytes ::= SEQUENCE { responseType OBJECT IDENTIFIER,
///     response OCTET STRING }`: for id-pkix-ocsp-basic, the DER of a
/// [`BasicOcspResponse`].
#[derive(Sequence)]
pub struct ResponseBytes<'a> {
    pub response_type: ObjectIdentifier,
    pub response: OctetStringRef<'a>,
}

/// `BasicOCSPResponse ::= SEQUENCE { tbsResponseData ResponseData,
///     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING,
///     certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }`
#[derive(Sequence)]
pub struct BasicOcspResponse<'a> {
    pub tbs_response_data: ResponseData<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
    #[asn1(context_specific = "0", optional = "true")]
    pub certs: Option<Vec<Certificate<'a>>>,
}

/// `ResponseData ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
///     responderID ResponderID, producedAt GeneralizedTime,
///     responses SEQUENCE OF SingleResponse,
///     responseExtensions [1] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct ResponseData<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    pub version: OcspVersion,
    pub responder_id: ResponderId<'a>,
    pub produced_at: GeneralizedTime,
    pub responses: Vec<SingleResponse<'a>>,
    #[asn1(context_specific = "1", optional = "true")]
    pub response_extensions: Option<Vec<Extension<'a>>>,
}

/// `ResponderID ::= CHOICE { byName [1] Name, byKey [2] KeyHash }`
#[derive(Choice)]
pub enum ResponderId<'a> {
    #[asn1(context_specific = "1", constructed = "true")]
    ByName(Name<'a>),
    #[asn1(context_specific = "2", constructed = "true")]
    ByKey(OctetStringRef<'a>),
}

/// `SingleResponse ::= SEQUENCE { certID CertID, certStatus CertStatus,
///     thisUpdate GeneralizedTime, nextUpdate [0] EXPLICIT GeneralizedTime OPTIONAL,
///     singleExtensions [1] EXPLICIT Extensions OPTIONAL }`
#[derive(Sequence)]
pub struct SingleResponse<'a> {
    pub cert_id: CertId<'a>,
    pub cert_status: CertStatus,
    pub this_update: GeneralizedTime,
    #[asn1(context_specific = "0", optional = "true")]
    pub next_update: Option<GeneralizedTime>,
    #[asn1(context_specific = "1", optional = "true")]
    pub single_extensions: Option<Vec<Extension<'a>>>,
}

/// `CertStatus ::= CHOICE { good [0] IMPLICIT NULL,
///     revoked [1] IMPLICIT RevokedInfo, unknown [2] IMPLICIT UnknownInfo }`
#[derive(Choice)]
pub enum CertStatus {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT")]
    Good(Null),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", constructed = "true")]
    Revoked(RevokedInfo),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT")]
    Unknown(Null),
}

/// `RevokedInfo ::= SEQUENCE { revocationTime GeneralizedTime,
///     revocationReason [0] EXPLICIT CRLReason OPTIONAL }`
#[derive(Sequence)]
pub struct RevokedInfo {
    pub revocation_time: GeneralizedTime,
    #[asn1(context_specific = "0", optional = "true")]
    pub revocation_reason: Option<CrlReason>,
}
