// Clashes of APPLICATION and PRIVATE tags, written ones at the derive and
// those of types with a tag of their own when the crate builds.
use tavrin_derive::{Choice, Sequence};

#[derive(Choice)]
pub enum Written {
    #[asn1(application = "1")]
    A(u8),
    #[asn1(context_specific = "1")]
    B(u8),
    #[asn1(application = "1", tag_mode = "IMPLICIT")]
    C(u8),
}

#[derive(Sequence)]
pub struct Fields {
    #[asn1(private = "40", optional = "true")]
    a: Option<u8>,
    #[asn1(private = "40", tag_mode = "IMPLICIT")]
    b: u8,
}

#[derive(Sequence)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
pub struct BindRequest {
    version: u8,
}

#[derive(Sequence)]
#[asn1(application = "0")]
pub struct Other {
    version: u8,
}

// Two alternatives whose types carry one tag.
#[derive(Choice)]
pub enum ProtocolOp {
    Bind(BindRequest),
    Other(Other),
}

// An OPTIONAL field whose type has the tag of the next field's.
#[derive(Sequence)]
pub struct Message {
    bind: Option<BindRequest>,
    #[asn1(application = "0", tag_mode = "IMPLICIT")]
    raw: u8,
}

#[derive(Choice)]
#[asn1(private = "300")]
pub enum Own {
    A(u8),
}

pub type Tagged300 = tavrin::asn1::Explicit<{ tavrin::asn1::PRIVATE }, 300, bool>;

#[derive(Sequence)]
pub struct Wrapped {
    own: Option<Own>,
    wrapped: Tagged300,
}

fn main() {}
