//! Derived ENUMERATED and INTEGER enums, alone and as SEQUENCE fields, in
//! the same strict crate.

use tavrin::{Decode, Encode};
use tavrin_derive::{Enumerated, Sequence};

/// Every representation, with assorted literal spellings.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Reason {
    /// a
    Unspecified = 0,
    /// b
    KeyCompromise = 0x01,
    /// c
    Max = 255u8,
}

/// u16.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u16)]
pub enum Wide {
    /// a
    Top = 0x8000,
    /// b
    Max = 65_535,
}

/// u32, an INTEGER, with a documented variant and other attributes.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq, Hash, PartialOrd, Ord)]
#[asn1(type = "INTEGER")]
#[repr(u32)]
pub enum Version {
    /// v1
    V1 = 0,
    /// v2
    #[allow(clippy::all)]
    V2 = 1,
    /// max
    Max = 4294967295,
}

/// One variant only: the conversion has one arm and the fallback.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "ENUMERATED")]
#[repr(u8)]
pub enum Single {
    /// only
    Only = 1,
}

/// The default of `Record::version`.
pub fn v1() -> Version {
    Version::V1
}

/// The enums as fields: plain, DEFAULT (tagged and not), OPTIONAL, SEQUENCE OF.
#[derive(Sequence, Debug, PartialEq)]
pub struct Record {
    /// version
    #[asn1(default = "v1")]
    pub version: Version,
    /// tagged version
    #[asn1(context_specific = "0", default = "v1")]
    pub tagged: Version,
    /// reason
    pub reason: Reason,
    /// wide
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub wide: Option<Wide>,
    /// history
    pub history: Vec<Single>,
}

/// Uses every type so that nothing is dead.
pub fn roundtrip(der: &[u8]) -> tavrin::Result<Vec<u8>> {
    let mut out = Vec::new();
    out.extend(Reason::from_der(der)?.to_der()?);
    out.extend(Wide::from_der(der)?.to_der()?);
    out.extend(Version::from_der(der)?.to_der()?);
    out.extend(Single::try_from(1u8)?.to_der()?);
    out.extend(Record::from_der(der)?.to_der()?);
    Ok(out)
}
