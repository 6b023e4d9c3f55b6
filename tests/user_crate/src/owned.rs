//! Owned field types under an ASN.1 type keyword, required and OPTIONAL.

use tavrin_derive::{Choice, Sequence, ValueOrd};

/// Owned strings and octets.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
pub struct Contact {
    /// `IA5String`
    #[asn1(type = "IA5String")]
    pub email: String,
    /// `UTF8String`
    #[asn1(type = "UTF8String")]
    pub name: String,
    /// `PrintableString`
    #[asn1(type = "PrintableString")]
    pub country: String,
    /// `OCTET STRING`
    #[asn1(type = "OCTET STRING")]
    pub key_id: Vec<u8>,
    /// `BIT STRING`
    #[asn1(type = "BIT STRING")]
    pub flags: Vec<u8>,
    /// `IA5String` OPTIONAL
    #[asn1(type = "IA5String", optional = "true")]
    pub uri: Option<String>,
    /// `[0] IMPLICIT OCTET STRING OPTIONAL`
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", type = "OCTET STRING", optional = "true")]
    pub extra: Option<Vec<u8>>,
}

/// Borrowed field types under the same keywords, ordered.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
pub struct Label<'a> {
    /// `UTF8String`
    #[asn1(type = "UTF8String")]
    pub text: &'a str,
    /// `OCTET STRING` OPTIONAL
    #[asn1(type = "OCTET STRING", optional = "true")]
    pub data: Option<&'a [u8]>,
}

/// Owned alternatives.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
pub enum Owned {
    /// `IA5String`
    #[asn1(type = "IA5String")]
    Ia5(String),
    /// `BIT STRING`
    #[asn1(type = "BIT STRING")]
    Bits(Vec<u8>),
}
