//! Sequence derives at the top level and in nested modules, named bare and
//! by path, beside other derives and doc comments.
use tavrin::asn1::ObjectIdentifier;
use tavrin_derive::Sequence;

pub fn zero() -> u8 {
    0
}

/// `AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
/// parameters ANY OPTIONAL }`, without the ANY.
#[derive(Debug, Sequence, Clone, PartialEq)]
pub struct AlgorithmIdentifier {
    pub algorithm: ObjectIdentifier,
    #[asn1(default = "zero")]
    pub version: u8,// a comment right after a punct
}

pub mod pkix {
    pub mod name {
        /** An attribute with a "quoted" type; it's a\tb. */
        #[derive(tavrin_derive::Sequence)]
        #[derive(Debug)]
        #[asn1(tag_mode = "IMPLICIT")]
        pub struct Attribute<'a> {
            #[asn1(type = "UTF8String")]
            pub value: &'a str,
            #[asn1(context_specific = "0", optional = "true")]
            pub serial: Option<u32>,
            #[asn1(context_specific = "1", tag_mode = "EXPLICIT", extensible = "true")]
            pub flag: Option<bool>,
        }
    }

    pub const NOT_AN_ITEM: [u8; 2] = [1, { 2 }];
}
