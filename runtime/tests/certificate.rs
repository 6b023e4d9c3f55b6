//! X.509 certificates as the derives would model them, written out as the
//! code the derives emit: SEQUENCE types (with context-specific EXPLICIT
//! DEFAULT, IMPLICIT OPTIONAL and EXPLICIT OPTIONAL fields, a DEFAULT
//! BOOLEAN and an OCTET STRING typed field), a CHOICE (`Time`) and an
//! ENUMERATED-derived INTEGER (`Version`). A separate crate, like user code.

// The code below is written exactly as the derives emit it, and emitted code
// is generic over the field types: its `use` lines import more than each body
// needs, and some shapes are redundant for the particular types used here.
#![allow(unused_imports)]
#![allow(
    clippy::extra_unused_lifetimes,
    clippy::needless_question_mark,
    clippy::op_ref,
    clippy::unnecessary_fallible_conversions,
    clippy::useless_conversion
)]

use std::path::Path;
use std::process::Command;

use tavrin::asn1::{AnyRef, BitStringRef, GeneralizedTime, IntegerRef, ObjectIdentifier, SetOf, UtcTime};

// ---- #[derive(Sequence)] struct Certificate<'a> { tbs_certificate: TbsCertificate<'a>,
//      signature_algorithm: AlgorithmIdentifier<'a>, signature: BitStringRef<'a> }
#[derive(Debug, PartialEq)]
pub struct Certificate<'a> {
    pub tbs_certificate: TbsCertificate<'a>,
    pub signature_algorithm: AlgorithmIdentifier<'a>,
    pub signature: BitStringRef<'a>,
}

impl<'a> ::tavrin::DecodeValue<'a> for Certificate<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let tbs_certificate = reader.decode()?;
            let signature_algorithm = reader.decode()?;
            let signature = reader.decode()?;
            Ok(Self { tbs_certificate, signature_algorithm, signature })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for Certificate<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.tbs_certificate.encoded_len()?, self.signature_algorithm.encoded_len()?, self.signature.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.tbs_certificate.encode(writer)?;
        self.signature_algorithm.encode(writer)?;
        self.signature.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for Certificate<'a> {}

// ---- #[derive(Sequence)] struct TbsCertificate<'a> {
//   #[asn1(context_specific = "0", default = "version_default")] version: Version,
//   serial_number: IntegerRef<'a>, signature: AlgorithmIdentifier<'a>, issuer: Name<'a>,
//   validity: Validity, subject: Name<'a>, subject_public_key_info: SubjectPublicKeyInfo<'a>,
//   #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")] issuer_unique_id: Option<BitStringRef<'a>>,
//   #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")] subject_unique_id: Option<BitStringRef<'a>>,
//   #[asn1(context_specific = "3", optional = "true")] extensions: Option<Vec<Extension<'a>>> }
pub type Name<'a> = Vec<SetOf<AttributeTypeAndValue<'a>>>;

fn version_default() -> Version {
    Version::V1
}

#[derive(Debug, PartialEq)]
pub struct TbsCertificate<'a> {
    pub version: Version,
    pub serial_number: IntegerRef<'a>,
    pub signature: AlgorithmIdentifier<'a>,
    pub issuer: Name<'a>,
    pub validity: Validity,
    pub subject: Name<'a>,
    pub subject_public_key_info: SubjectPublicKeyInfo<'a>,
    pub issuer_unique_id: Option<BitStringRef<'a>>,
    pub subject_unique_id: Option<BitStringRef<'a>>,
    pub extensions: Option<Vec<Extension<'a>>>,
}

impl<'a> ::tavrin::DecodeValue<'a> for TbsCertificate<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let version = ::tavrin::asn1::ContextSpecific::<>::decode_explicit(reader, ::tavrin::TagNumber::N0)?
                .map(|cs| cs.value)
                .unwrap_or_else(version_default);
            let serial_number = reader.decode()?;
            let signature = reader.decode()?;
            let issuer = reader.decode()?;
            let validity = reader.decode()?;
            let subject = reader.decode()?;
            let subject_public_key_info = reader.decode()?;
            let issuer_unique_id =
                ::tavrin::asn1::ContextSpecific::<>::decode_implicit(reader, ::tavrin::TagNumber::N1)?.map(|cs| cs.value);
            let subject_unique_id =
                ::tavrin::asn1::ContextSpecific::<>::decode_implicit(reader, ::tavrin::TagNumber::N2)?.map(|cs| cs.value);
            let extensions =
                ::tavrin::asn1::ContextSpecific::<>::decode_explicit(reader, ::tavrin::TagNumber::N3)?.map(|cs| cs.value);
            Ok(Self {
                version,
                serial_number,
                signature,
                issuer,
                validity,
                subject,
                subject_public_key_info,
                issuer_unique_id,
                subject_unique_id,
                extensions
            })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for TbsCertificate<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [
            {
                let default_value: Version = version_default();
                if &self.version == &default_value {
                    None
                } else {
                    Some(::tavrin::asn1::ContextSpecificRef {
                        tag_number: ::tavrin::TagNumber::N0,
                        tag_mode: ::tavrin::TagMode::Explicit,
                        value: &self.version,
                    })
                }
            }
            .encoded_len()?,
            self.serial_number.encoded_len()?,
            self.signature.encoded_len()?,
            self.issuer.encoded_len()?,
            self.validity.encoded_len()?,
            self.subject.encoded_len()?,
            self.subject_public_key_info.encoded_len()?,
            self.issuer_unique_id
                .as_ref()
                .map(|field| ::tavrin::asn1::ContextSpecificRef {
                    tag_number: ::tavrin::TagNumber::N1,
                    tag_mode: ::tavrin::TagMode::Implicit,
                    value: field,
                })
                .encoded_len()?,
            self.subject_unique_id
                .as_ref()
                .map(|field| ::tavrin::asn1::ContextSpecificRef {
                    tag_number: ::tavrin::TagNumber::N2,
                    tag_mode: ::tavrin::TagMode::Implicit,
                    value: field,
                })
                .encoded_len()?,
            self.extensions
                .as_ref()
                .map(|field| ::tavrin::asn1::ContextSpecificRef {
                    tag_number: ::tavrin::TagNumber::N3,
                    tag_mode: ::tavrin::TagMode::Explicit,
                    value: field,
                })
                .encoded_len()?,
        ]
        .into_iter()
        .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        {
            let default_value: Version = version_default();
            if &self.version == &default_value {
                None
            } else {
                Some(::tavrin::asn1::ContextSpecificRef {
                    tag_number: ::tavrin::TagNumber::N0,
                    tag_mode: ::tavrin::TagMode::Explicit,
                    value: &self.version,
                })
            }
        }
        .encode(writer)?;
        self.serial_number.encode(writer)?;
        self.signature.encode(writer)?;
        self.issuer.encode(writer)?;
        self.validity.encode(writer)?;
        self.subject.encode(writer)?;
        self.subject_public_key_info.encode(writer)?;
        self.issuer_unique_id
            .as_ref()
            .map(|field| ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N1,
                tag_mode: ::tavrin::TagMode::Implicit,
                value: field,
            })
            .encode(writer)?;
        self.subject_unique_id
            .as_ref()
            .map(|field| ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N2,
                tag_mode: ::tavrin::TagMode::Implicit,
                value: field,
            })
            .encode(writer)?;
        self.extensions
            .as_ref()
            .map(|field| ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N3,
                tag_mode: ::tavrin::TagMode::Explicit,
                value: field,
            })
            .encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for TbsCertificate<'a> {}

// ---- #[derive(Enumerated)] #[asn1(type = "INTEGER")] #[repr(u8)] enum Version { V1 = 0, V2 = 1, V3 = 2 }
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Version {
    V1 = 0,
    V2 = 1,
    V3 = 2,
}

impl<'__tavrin_lifetime> ::tavrin::DecodeValue<'__tavrin_lifetime> for Version {
    fn decode_value<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R, header: ::tavrin::Header) -> ::tavrin::Result<Self> {
        <u8 as ::tavrin::DecodeValue>::decode_value(reader, header)?.try_into()
    }
}
impl ::tavrin::EncodeValue for Version {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        ::tavrin::EncodeValue::value_len(&(*self as u8))
    }
    fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        ::tavrin::EncodeValue::encode_value(&(*self as u8), encoder)
    }
}
impl ::tavrin::FixedTag for Version {
    const TAG: ::tavrin::Tag = ::tavrin::Tag::Integer;
}
impl TryFrom<u8> for Version {
    type Error = ::tavrin::Error;
    fn try_from(n: u8) -> ::tavrin::Result<Self> {
        match n {
            0 => Ok(Self::V1),
            1 => Ok(Self::V2),
            2 => Ok(Self::V3),
            _ => Err(::tavrin::Tag::Integer.value_error())
        }
    }
}

// ---- #[derive(Sequence)] struct AlgorithmIdentifier<'a> { algorithm: ObjectIdentifier, parameters: Option<AnyRef<'a>> }
#[derive(Debug, PartialEq)]
pub struct AlgorithmIdentifier<'a> {
    pub algorithm: ObjectIdentifier,
    pub parameters: Option<AnyRef<'a>>,
}

impl<'a> ::tavrin::DecodeValue<'a> for AlgorithmIdentifier<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let algorithm = reader.decode()?;
            let parameters = reader.decode()?;
            Ok(Self { algorithm, parameters })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for AlgorithmIdentifier<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.algorithm.encoded_len()?, self.parameters.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.algorithm.encode(writer)?;
        self.parameters.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for AlgorithmIdentifier<'a> {}

// ---- #[derive(Sequence, ValueOrd)] struct AttributeTypeAndValue<'a> { oid: ObjectIdentifier, value: AnyRef<'a> }
#[derive(Debug, PartialEq)]
pub struct AttributeTypeAndValue<'a> {
    pub oid: ObjectIdentifier,
    pub value: AnyRef<'a>,
}

impl<'a> ::tavrin::DecodeValue<'a> for AttributeTypeAndValue<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let oid = reader.decode()?;
            let value = reader.decode()?;
            Ok(Self { oid, value })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for AttributeTypeAndValue<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.oid.encoded_len()?, self.value.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.oid.encode(writer)?;
        self.value.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for AttributeTypeAndValue<'a> {}
impl<'a> ::tavrin::ValueOrd for AttributeTypeAndValue<'a> {
    fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> {
        #[allow(unused_imports)]
        use ::tavrin::{DerOrd, ValueOrd};
        match self.oid.der_cmp(&other.oid)? {
            ::core::cmp::Ordering::Equal => (),
            other => return Ok(other),
        }
        match self.value.der_cmp(&other.value)? {
            ::core::cmp::Ordering::Equal => (),
            other => return Ok(other),
        }
        Ok(::core::cmp::Ordering::Equal)
    }
}

// ---- #[derive(Sequence)] struct Validity { not_before: Time, not_after: Time }
#[derive(Debug, PartialEq)]
pub struct Validity {
    pub not_before: Time,
    pub not_after: Time,
}

impl<'__tavrin_lifetime> ::tavrin::DecodeValue<'__tavrin_lifetime> for Validity {
    fn decode_value<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let not_before = reader.decode()?;
            let not_after = reader.decode()?;
            Ok(Self { not_before, not_after })
        })
    }
}
impl<'__tavrin_lifetime> ::tavrin::EncodeValue for Validity {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.not_before.encoded_len()?, self.not_after.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.not_before.encode(writer)?;
        self.not_after.encode(writer)?;
        Ok(())
    }
}
impl<'__tavrin_lifetime> ::tavrin::Sequence<'__tavrin_lifetime> for Validity {}

// ---- #[derive(Choice, ValueOrd)] enum Time { #[asn1(type = "UTCTime")] UtcTime(UtcTime),
//      #[asn1(type = "GeneralizedTime")] GeneralTime(GeneralizedTime) }
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Time {
    UtcTime(UtcTime),
    GeneralTime(GeneralizedTime),
}

impl<'__tavrin_lifetime> ::tavrin::Choice<'__tavrin_lifetime> for Time<> {
    fn can_decode(tag: ::tavrin::Tag) -> bool {
        matches!(tag, ::tavrin::Tag::UtcTime | ::tavrin::Tag::GeneralizedTime)
    }
}
impl<'__tavrin_lifetime> ::tavrin::Decode<'__tavrin_lifetime> for Time<> {
    fn decode<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R) -> ::tavrin::Result<Self> {
        use tavrin::Reader as _;
        match reader.peek_tag()? {
            ::tavrin::Tag::UtcTime => Ok(Self::UtcTime(::tavrin::asn1::UtcTime::decode(reader)?.try_into()?)),
            ::tavrin::Tag::GeneralizedTime => {
                Ok(Self::GeneralTime(::tavrin::asn1::GeneralizedTime::decode(reader)?.try_into()?))
            }
            actual => Err(tavrin::ErrorKind::TagUnexpected { expected: None, actual }.into()),
        }
    }
}
impl<> ::tavrin::EncodeValue for Time<> {
    fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        match self {
            Self::UtcTime(variant) => ::tavrin::asn1::UtcTime::try_from(variant)?.encode_value(encoder),
            Self::GeneralTime(variant) => ::tavrin::asn1::GeneralizedTime::try_from(variant)?.encode_value(encoder),
        }
    }
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        match self {
            Self::UtcTime(variant) => variant.value_len(),
            Self::GeneralTime(variant) => variant.value_len(),
        }
    }
}
impl<> ::tavrin::Tagged for Time<> {
    fn tag(&self) -> ::tavrin::Tag {
        match self {
            Self::UtcTime(_) => ::tavrin::Tag::UtcTime,
            Self::GeneralTime(_) => ::tavrin::Tag::GeneralizedTime,
        }
    }
}
impl<> ::tavrin::ValueOrd for Time<> {
    fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> {
        #[allow(unused_imports)]
        use ::tavrin::ValueOrd;
        match (self, other) {
            (Self::UtcTime(this), Self::UtcTime(other)) => this.value_cmp(other),
            (Self::GeneralTime(this), Self::GeneralTime(other)) => this.value_cmp(other),
            _ => ::tavrin::DerOrd::der_cmp(self, other),
        }
    }
}

// ---- #[derive(Sequence)] struct SubjectPublicKeyInfo<'a> { algorithm: AlgorithmIdentifier<'a>, subject_public_key: BitStringRef<'a> }
#[derive(Debug, PartialEq)]
pub struct SubjectPublicKeyInfo<'a> {
    pub algorithm: AlgorithmIdentifier<'a>,
    pub subject_public_key: BitStringRef<'a>,
}

impl<'a> ::tavrin::DecodeValue<'a> for SubjectPublicKeyInfo<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let algorithm = reader.decode()?;
            let subject_public_key = reader.decode()?;
            Ok(Self { algorithm, subject_public_key })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for SubjectPublicKeyInfo<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.algorithm.encoded_len()?, self.subject_public_key.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.algorithm.encode(writer)?;
        self.subject_public_key.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for SubjectPublicKeyInfo<'a> {}

// ---- #[derive(Sequence)] struct Extension<'a> { extn_id: ObjectIdentifier,
//      #[asn1(default = "Default::default")] critical: bool,
//      #[asn1(type = "OCTET STRING")] extn_value: &'a [u8] }
#[derive(Debug, PartialEq)]
pub struct Extension<'a> {
    pub extn_id: ObjectIdentifier,
    pub critical: bool,
    pub extn_value: &'a [u8],
}

impl<'a> ::tavrin::DecodeValue<'a> for Extension<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let extn_id = reader.decode()?;
            let critical = Option::<bool>::decode(reader)?.unwrap_or_else(Default::default);
            let extn_value = ::tavrin::asn1::OctetStringRef::decode(reader)?.try_into()?;
            Ok(Self { extn_id, critical, extn_value })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for Extension<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [
            self.extn_id.encoded_len()?,
            {
                let default_value: bool = Default::default();
                if &self.critical == &default_value { None } else { Some(&self.critical) }
            }
            .encoded_len()?,
            ::tavrin::asn1::OctetStringRef::new(self.extn_value)?.encoded_len()?,
        ]
        .into_iter()
        .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.extn_id.encode(writer)?;
        {
            let default_value: bool = Default::default();
            if &self.critical == &default_value { None } else { Some(&self.critical) }
        }
        .encode(writer)?;
        ::tavrin::asn1::OctetStringRef::new(self.extn_value)?.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for Extension<'a> {}

// ---- Tests

use tavrin::{Decode, Encode, Tag};

fn check_certificate(der: &[u8]) {
    let cert = Certificate::from_der(der).unwrap();
    assert_eq!(cert.to_der().unwrap(), der, "re-encoding differs");
    let tbs = &cert.tbs_certificate;
    assert_eq!(tbs.version, Version::V3);
    assert!(!tbs.serial_number.is_negative());
    let ecdsa_sha256: ObjectIdentifier = "1.2.840.10045.4.3.2".parse().unwrap();
    assert_eq!(tbs.signature.algorithm, ecdsa_sha256);
    assert_eq!(tbs.signature.parameters, None);
    assert_eq!(cert.signature_algorithm, tbs.signature);
    // /CN=test
    let [rdn] = tbs.subject.as_slice() else { panic!("one RDN: {:?}", tbs.subject) };
    let [cn] = rdn.as_slice() else { panic!("one attribute") };
    assert_eq!(cn.oid.to_string(), "2.5.4.3");
    assert_eq!(cn.value.decode_as::<tavrin::asn1::Utf8StringRef<'_>>().unwrap().as_str(), "test");
    assert_eq!(tbs.issuer, tbs.subject);
    assert!(matches!(tbs.validity.not_before, Time::UtcTime(_)));
    let spki = &tbs.subject_public_key_info;
    assert_eq!(spki.algorithm.algorithm.to_string(), "1.2.840.10045.2.1");
    let curve = spki.algorithm.parameters.unwrap().decode_as::<ObjectIdentifier>().unwrap();
    assert_eq!(curve.to_string(), "1.2.840.10045.3.1.7");
    assert_eq!(spki.subject_public_key.raw_bytes().len(), 65);
    assert_eq!(cert.signature.unused_bits(), 0);
    let extensions = tbs.extensions.as_ref().unwrap();
    let basic_constraints = extensions.iter().find(|e| e.extn_id.to_string() == "2.5.29.19").unwrap();
    assert!(basic_constraints.critical);
    assert!(extensions.iter().any(|e| !e.critical), "a non-critical extension omits its DEFAULT");

    // The same bytes as AnyRef pieces re-encode byte for byte too.
    let any = AnyRef::from_der(der).unwrap();
    let (tbs, alg, sig) = any
        .sequence(|reader| {
            use tavrin::Reader as _;
            Ok((reader.decode::<AnyRef<'_>>()?, reader.decode::<AnyRef<'_>>()?, reader.decode::<BitStringRef<'_>>()?))
        })
        .unwrap();
    assert_eq!((tbs.tag(), alg.tag()), (Tag::Sequence, Tag::Sequence));
    let mut pieces = Vec::new();
    for piece in [tbs.to_der().unwrap(), alg.to_der().unwrap(), sig.to_der().unwrap()] {
        pieces.extend(piece);
    }
    assert_eq!(AnyRef::new(Tag::Sequence, &pieces).unwrap().to_der().unwrap(), der);
}

#[test]
fn kept_certificate_round_trips() {
    let der = std::fs::read(Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/data/cert.der")).unwrap();
    check_certificate(&der);
}

#[test]
fn freshly_generated_certificate_round_trips() {
    let dir = std::env::temp_dir().join(format!("tavrin-cert-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let (key, cert) = (dir.join("key.pem"), dir.join("cert.der"));
    let status = Command::new("openssl")
        .args(["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"])
        .args(["-subj", "/CN=test", "-outform", "DER", "-keyout"])
        .arg(&key)
        .arg("-out")
        .arg(&cert)
        .output();
    match status {
        Ok(output) if output.status.success() => {
            check_certificate(&std::fs::read(&cert).unwrap());
        }
        Ok(output) => panic!("openssl failed: {}", String::from_utf8_lossy(&output.stderr)),
        Err(e) => eprintln!("openssl not available ({e}); the kept certificate covers this"),
    }
    let _ = std::fs::remove_dir_all(&dir);
}

#[test]
fn damaged_certificates_are_rejected_with_offsets() {
    let der = std::fs::read(Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/data/cert.der")).unwrap();
    // Every truncation fails cleanly.
    for len in 0..der.len() {
        assert!(Certificate::from_der(&der[..len]).is_err(), "prefix of {len} bytes accepted");
    }
    // A trailing byte after the certificate.
    let mut longer = der.clone();
    longer.push(0);
    let e = Certificate::from_der(&longer).unwrap_err();
    assert_eq!(e.position().map(|p| p.as_usize()), Some(der.len()));
    // Flipping any single byte never panics (and mostly fails).
    for i in 0..der.len() {
        let mut damaged = der.clone();
        damaged[i] ^= 0xFF;
        let _ = Certificate::from_der(&damaged);
    }
    // A version of 3 is not a known Version.
    let explicit_version = [0xA0, 0x03, 0x02, 0x01, 0x02];
    let at = der.windows(5).position(|w| w == explicit_version).unwrap();
    let mut bad = der.clone();
    bad[at + 4] = 3;
    let e = Certificate::from_der(&bad).unwrap_err();
    assert_eq!(e.kind(), tavrin::ErrorKind::Value { tag: Tag::Integer });
    assert_eq!(e.position().map(|p| p.as_usize()), Some(at + 2));
}
