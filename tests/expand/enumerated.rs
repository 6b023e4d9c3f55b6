//! ENUMERATED and INTEGER enums, and a struct ordered by ValueOrd.
use tavrin_derive::{Enumerated, ValueOrd};

/// `CRLReason`, in part.
#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum CrlReason {
    Unspecified = 0,
    KeyCompromise = 1,
    RemoveFromCrl = 0x08,
}

#[repr(u16)]
#[derive(Clone, Copy, ::tavrin_derive::Enumerated)]
#[asn1(type = "INTEGER")]
pub enum Version {
    V1 = 0,
    V3 = 2u16,
}

#[derive(ValueOrd)]
pub struct Pair<T: tavrin::DerOrd>
where
    T: Clone,
{
    pub first: T,
    #[asn1(type = "OCTET STRING")]
    pub second: Vec<u8>,
}
