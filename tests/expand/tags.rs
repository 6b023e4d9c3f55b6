// Tags of every class: one field of each form, and types with a tag of
// their own.
use tavrin::asn1::OctetStringRef;
use tavrin_derive::{Choice, Sequence};

fn zero() -> u32 {
    0
}

#[derive(Sequence)]
pub struct Fields<'a> {
    #[asn1(application = "1")]
    explicit: u8,
    #[asn1(private = "300", tag_mode = "IMPLICIT")]
    implicit: u32,
    #[asn1(application = "2", optional = "true")]
    optional: Option<bool>,
    #[asn1(private = "3", tag_mode = "IMPLICIT", default = "zero")]
    default: u32,
    #[asn1(application = "4", tag_mode = "IMPLICIT", type = "UTF8String")]
    typed: &'a str,
}

// [APPLICATION 0] IMPLICIT SEQUENCE
#[derive(Sequence)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
pub struct BindRequest<'a> {
    version: u8,
    name: OctetStringRef<'a>,
}

// [APPLICATION 1] SEQUENCE, EXPLICIT
#[derive(Sequence)]
#[asn1(application = "1")]
pub struct Ticket {
    #[asn1(context_specific = "0")]
    tkt_vno: u8,
}

// [PRIVATE 40] CHOICE, always EXPLICIT
#[derive(Choice)]
#[asn1(private = "40")]
pub enum Tagged<'a> {
    Bind(BindRequest<'a>),
    #[asn1(application = "200", tag_mode = "IMPLICIT")]
    Number(u32),
}
