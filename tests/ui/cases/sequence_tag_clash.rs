use tavrin_derive::Sequence;

fn v1() -> u8 {
    0
}

// `[0] OPTIONAL` then `[1] OPTIONAL`, `[0]`: without `version`, `serial`
// would be taken for it, whatever the constructed bits.
#[derive(Sequence)]
pub struct Tagged {
    #[asn1(context_specific = "0", default = "v1")]
    version: u8,
    #[asn1(context_specific = "1", optional = "true")]
    issuer: Option<u8>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT")]
    serial: u8,
}

#[derive(Sequence)]
pub struct Typed {
    #[asn1(type = "OCTET STRING", optional = "true")]
    a: Option<Vec<u8>>,
    #[asn1(type = "OCTET STRING")]
    b: Vec<u8>,
}

fn main() {}
