//! SNMP's application-wide values and a Kerberos-style ticket: tags of the
//! APPLICATION class on alternatives, fields and a type of its own.

use tavrin::asn1::{Implicit, OctetStringRef, APPLICATION};
use tavrin_derive::{Choice, Sequence};

/// `TimeTicks ::= [APPLICATION 3] IMPLICIT INTEGER (0..4294967295)`
pub type TimeTicks = Implicit<APPLICATION, 3, u32>;

/// SNMP's values: untagged alternatives beside IMPLICIT tagged ones.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
pub enum Value<'a> {
    /// INTEGER
    Integer(i64),
    /// `IpAddress ::= [APPLICATION 0] IMPLICIT OCTET STRING (SIZE (4))`
    #[asn1(application = "0", tag_mode = "IMPLICIT")]
    IpAddress(OctetStringRef<'a>),
    /// `Counter ::= [APPLICATION 1] IMPLICIT INTEGER (0..4294967295)`
    #[asn1(application = "1", tag_mode = "IMPLICIT")]
    Counter(u32),
    /// `TimeTicks`
    Ticks(TimeTicks),
    /// a number in several identifier octets, compared rather than matched
    #[asn1(private = "1000", tag_mode = "IMPLICIT")]
    Vendor(u64),
}

/// `Ticket ::= [APPLICATION 1] SEQUENCE { tkt-vno [0] INTEGER, ... }`
#[derive(Sequence, Clone, Debug, PartialEq, Eq)]
#[asn1(application = "1")]
pub struct Ticket<'a> {
    /// `tkt-vno [0] INTEGER (5)`
    #[asn1(context_specific = "0")]
    pub tkt_vno: u8,
    /// an opaque part, OPTIONAL
    #[asn1(application = "20", tag_mode = "IMPLICIT", optional = "true")]
    pub extra: Option<OctetStringRef<'a>>,
    /// the value it carries
    pub value: Value<'a>,
}
