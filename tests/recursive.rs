//! Recursive types: a CHOICE that holds itself boxed and in a SET OF, as an
//! LDAP search filter does. Hand-checked bytes round-trip, deep nesting
//! works up to the depth limit, and input nested far deeper is refused by
//! it, not by a stack overflow.

use tavrin::asn1::{OctetStringRef, SetOf};
use tavrin::{ErrorKind, ValueOrd, MAX_DEPTH};
use tavrin_derive::{Choice, Sequence, ValueOrd};

mod common;
use common::{hex, rejects, roundtrip};

/// `AttributeValueAssertion ::= SEQUENCE { attributeDesc OCTET STRING, assertionValue OCTET STRING }`
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
struct Assertion<'a> {
    attribute: OctetStringRef<'a>,
    value: OctetStringRef<'a>,
}

/// `Filter ::= CHOICE { and [0] SET OF Filter, or [1] SET OF Filter,
///     not [2] Filter, equalityMatch [3] AttributeValueAssertion, ...,
///     present [7] AttributeDescription, ... }` (RFC 4511, IMPLICIT TAGS; the
/// tag of `not`, a CHOICE, is explicit)
#[derive(Choice, ValueOrd, Clone, Debug, PartialEq, Eq)]
#[asn1(tag_mode = "IMPLICIT")]
enum Filter<'a> {
    #[asn1(context_specific = "0", constructed = "true")]
    And(SetOf<Filter<'a>>),
    #[asn1(context_specific = "1", constructed = "true")]
    Or(SetOf<Filter<'a>>),
    #[asn1(context_specific = "2", tag_mode = "EXPLICIT")]
    Not(Box<Filter<'a>>),
    #[asn1(context_specific = "3", constructed = "true")]
    Equality(Assertion<'a>),
    #[asn1(context_specific = "7")]
    Present(OctetStringRef<'a>),
}

/// A search request's part that holds the filter, boxed as a field.
#[derive(Sequence, Debug, PartialEq)]
struct Search<'a> {
    size_limit: u32,
    filter: Box<Filter<'a>>,
    #[asn1(context_specific = "0", optional = "true")]
    refinement: Option<Box<Filter<'a>>>,
}

fn octets(bytes: &[u8]) -> OctetStringRef<'_> {
    OctetStringRef::new(bytes).unwrap()
}

fn present(attribute: &str) -> Filter<'_> {
    Filter::Present(octets(attribute.as_bytes()))
}

#[test]
fn hand_checked_filters_round_trip() {
    // (&(cn=Babs)(!(objectClass=*))): the SET OF in DER order, `not` (A2)
    // before equalityMatch (A3).
    let babs = Filter::Equality(Assertion { attribute: octets(b"cn"), value: octets(b"Babs") });
    let not_class = Filter::Not(Box::new(present("objectClass")));
    let and = Filter::And(SetOf::new(vec![babs.clone(), not_class.clone()]).unwrap());
    let der = hex(
        "A0 1B
         | A2 0D 87 0B 6F 62 6A 65 63 74 43 6C 61 73 73
         | A3 0A 04 02 63 6E 04 04 42 61 62 73",
    );
    roundtrip(&der, &and);
    roundtrip(&hex("A2 0D 87 0B 6F 62 6A 65 63 74 43 6C 61 73 73"), &not_class);
    roundtrip(&hex("A1 00"), &Filter::Or(SetOf::default()));
    // The set's elements out of DER order.
    rejects::<Filter<'_>>(
        &hex("A0 1B | A3 0A 04 02 63 6E 04 04 42 61 62 73 | A2 0D 87 0B 6F 62 6A 65 63 74 43 6C 61 73 73"),
        ErrorKind::SetOrdering,
    );
    // `not` holds a Filter, which has no universal tag of its own.
    rejects::<Filter<'_>>(&hex("A2 03 04 01 78"), ErrorKind::TagUnexpected { expected: None, actual: tavrin::Tag::OctetString });
    // As boxed fields, plain and tagged.
    let search = Search { size_limit: 5, filter: Box::new(present("cn")), refinement: Some(Box::new(not_class.clone())) };
    roundtrip(&hex("30 18 | 02 01 05 | 87 02 63 6E | A0 0F A2 0D 87 0B 6F 62 6A 65 63 74 43 6C 61 73 73"), &search);
    roundtrip(&hex("30 07 | 02 01 05 | 87 02 63 6E"), &Search { refinement: None, ..search });
    // ValueOrd through the box and the set: `not` sorts before equalityMatch.
    assert_eq!(not_class.value_cmp(&babs).unwrap(), core::cmp::Ordering::Less);
    assert_eq!(Box::new(babs.clone()).value_cmp(&Box::new(babs)).unwrap(), core::cmp::Ordering::Equal);
}

/// `levels` of `not` and one-element `and`, one within the other, around
/// `present`: as a value, and as DER written out from the inside.
fn nested(levels: usize) -> (Option<Filter<'static>>, Vec<u8>) {
    let mut der = vec![0x87, 0x01, b'x'];
    for level in 0..levels {
        let len = der.len();
        let mut header = vec![if level % 2 == 0 { 0xA2 } else { 0xA0 }];
        match len {
            0..=0x7F => header.push(len as u8),
            0x80..=0xFF => header.extend([0x81, len as u8]),
            _ => header.extend([0x82, (len >> 8) as u8, len as u8]),
        }
        der.splice(0..0, header);
    }
    let value = (levels <= 2 * MAX_DEPTH).then(|| {
        (0..levels).fold(present("x"), |inner, level| {
            if level % 2 == 0 { Filter::Not(Box::new(inner)) } else { Filter::And(SetOf::new(vec![inner]).unwrap()) }
        })
    });
    (value, der)
}

#[test]
fn deep_nesting_up_to_the_limit_and_refused_beyond() {
    // Each level is one constructed element: as deep as the limit decodes.
    for levels in [1, 2, 100, MAX_DEPTH] {
        let (value, der) = nested(levels);
        roundtrip(&der, &value.unwrap());
    }
    let (_, der) = nested(MAX_DEPTH + 1);
    rejects::<Filter<'_>>(&der, ErrorKind::NestingTooDeep);
    // Far deeper input stops at the limit too, with an error.
    let (_, der) = nested(10_000);
    assert!(der.len() > 30_000);
    rejects::<Filter<'_>>(&der, ErrorKind::NestingTooDeep);
}
