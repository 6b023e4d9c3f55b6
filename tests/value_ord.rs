//! `#[derive(ValueOrd)]` end to end: derived orderings compared with the
//! order of the values' real DER encodings, and derived types as the
//! elements of a SET OF.
//!
//! A derived struct compares field by field, each field by its whole
//! encoding, which is the order of the struct's content octets; the order of
//! whole encodings (`der_cmp`, the SET OF order) puts the length first, so
//! the two agree whenever the encodings have the same length.

use core::cmp::Ordering;
use std::fmt::Debug;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use tavrin::asn1::{PrintableStringRef, SetOf, Utf8StringRef};
use tavrin::{Decode, DerOrd, Encode, EncodeValue, ErrorKind, ValueOrd};
use tavrin_derive::{Choice, Sequence, ValueOrd};

/// The content octets of `value`.
fn content<T: EncodeValue>(value: &T) -> Vec<u8> {
    let mut bytes = Vec::new();
    value.encode_value(&mut bytes).unwrap();
    bytes
}

/// Every ordered pair of `values`.
fn each_pair<T>(values: &[T], mut check: impl FnMut(&T, &T)) {
    for a in values {
        for b in values {
            check(a, b);
        }
    }
}

/// For every pair of values of a derived struct: `value_cmp` is the order of
/// the content octets, and the order of the whole encodings when both have
/// the same length. Returns how many pairs had encodings of equal length
/// (so that a table cannot pass by having none).
fn check_struct_order<T: ValueOrd + EncodeValue + Encode + Debug>(values: &[T]) -> usize {
    let mut same_length = 0;
    each_pair(values, |a, b| {
        let order = a.value_cmp(b).unwrap();
        assert_eq!(order, content(a).cmp(&content(b)), "value_cmp of {a:?} and {b:?} against their content");
        if a.to_der().unwrap().len() == b.to_der().unwrap().len() {
            same_length += 1;
            assert_eq!(order, a.der_cmp(b).unwrap(), "value_cmp of {a:?} and {b:?} against der_cmp");
        }
    });
    same_length
}

// ---------------------------------------------------------------------------
// Structs.

/// Integers of one to three content octets, strings of different lengths
/// through type keywords, and a lifetime.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
struct Entry<'a> {
    id: u16,
    #[asn1(type = "UTF8String")]
    name: &'a str,
    #[asn1(type = "OCTET STRING")]
    data: &'a [u8],
}

#[test]
fn struct_orders_by_content_and_agrees_with_der_at_equal_length() {
    let mut values = Vec::new();
    for id in [0u16, 1, 127, 128, 255, 256, 0x7FFF, 0x8000, 0xFFFF] {
        for name in ["", "a", "b", "aa", "ab", "\u{e9}"] {
            for data in [&[][..], &[0x00], &[0xFF], &[0x00, 0x00]] {
                values.push(Entry { id, name, data });
            }
        }
    }
    assert!(check_struct_order(&values) > values.len());

    // The first field that differs decides, also against later fields.
    let low = Entry { id: 1, name: "zzz", data: &[0xFF] };
    let high = Entry { id: 2, name: "", data: &[] };
    assert_eq!(low.value_cmp(&high).unwrap(), Ordering::Less);
    assert_eq!(high.value_cmp(&low).unwrap(), Ordering::Greater);
    assert_eq!(low.value_cmp(&low.clone()).unwrap(), Ordering::Equal);
}

/// Signed integers, whose DER order is not their numeric order (-1 is
/// 0xFF, 1 is 0x01), and a time whose encoding a type keyword chooses.
#[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
#[asn1(tag_mode = "IMPLICIT")]
struct Reading {
    #[asn1(context_specific = "0")]
    delta: i32,
    #[asn1(type = "UTCTime")]
    at: SystemTime,
    flag: bool,
}

#[test]
fn struct_fields_compare_as_encoded_not_as_rust_values() {
    let time = |secs: u64| UNIX_EPOCH + Duration::from_secs(secs);
    let mut values = Vec::new();
    for delta in [-129, -128, -1, 0, 1, 127, 128] {
        // UTCTime writes 2049 as "49..." and 1990 as "90...", so the later
        // year has the smaller encoding.
        for at in [time(2_493_072_000), time(631_152_000), time(0), time(1)] {
            for flag in [false, true] {
                values.push(Reading { delta, at, flag });
            }
        }
    }
    assert!(check_struct_order(&values) > values.len());

    let reading = |delta, secs| Reading { delta, at: time(secs), flag: false };
    assert_eq!(reading(1, 0).value_cmp(&reading(-1, 0)).unwrap(), Ordering::Less);
    assert_eq!(reading(0, 2_493_072_000).value_cmp(&reading(0, 631_152_000)).unwrap(), Ordering::Less);
}

#[derive(ValueOrd)]
struct Empty;

#[test]
fn struct_without_fields_is_always_equal() {
    assert_eq!(Empty.value_cmp(&Empty).unwrap(), Ordering::Equal);
}

/// A conversion that fails is an error of the comparison, not a panic.
#[derive(ValueOrd, Debug)]
struct Printable<'a> {
    #[asn1(type = "PrintableString")]
    text: &'a str,
}

#[test]
fn failed_conversion_is_an_error() {
    let good = Printable { text: "abc" };
    let bad = Printable { text: "a@b" };
    assert!(good.value_cmp(&bad).is_err());
    assert!(bad.value_cmp(&good).is_err());
    assert_eq!(good.value_cmp(&Printable { text: "abd" }).unwrap(), Ordering::Less);
}

// ---------------------------------------------------------------------------
// SET OF with derived elements.

#[test]
fn derived_struct_as_set_of_element() {
    let entry = |id, name| Entry { id, name, data: &[] };
    let set = SetOf::new(vec![entry(2, "b"), entry(1, "bb"), entry(1, "b"), entry(2, "a")]).unwrap();
    // DER order compares whole encodings, so the longer element comes last
    // even though its `id` is smaller.
    assert_eq!(set.as_slice(), [entry(1, "b"), entry(2, "a"), entry(2, "b"), entry(1, "bb")]);
    // Among elements of one length this is the derived order.
    for pair in set.as_slice()[..3].windows(2) {
        assert_eq!(pair[0].value_cmp(&pair[1]).unwrap(), Ordering::Less);
    }

    let der = set.to_der().unwrap();
    #[rustfmt::skip]
    let expected = [
        0x31, 0x29,
        0x30, 0x08, 0x02, 0x01, 0x01, 0x0C, 0x01, b'b', 0x04, 0x00,
        0x30, 0x08, 0x02, 0x01, 0x02, 0x0C, 0x01, b'a', 0x04, 0x00,
        0x30, 0x08, 0x02, 0x01, 0x02, 0x0C, 0x01, b'b', 0x04, 0x00,
        0x30, 0x09, 0x02, 0x01, 0x01, 0x0C, 0x02, b'b', b'b', 0x04, 0x00,
    ];
    assert_eq!(der, expected);
    assert_eq!(SetOf::<Entry<'_>>::from_der(&der).unwrap(), set);

    // The second and third elements swapped: out of order.
    let mut misordered = expected;
    misordered[12..22].copy_from_slice(&expected[22..32]);
    misordered[22..32].copy_from_slice(&expected[12..22]);
    let e = SetOf::<Entry<'_>>::from_der(&misordered).unwrap_err();
    assert_eq!(e.kind(), ErrorKind::SetOrdering);
    // Equal elements may repeat.
    let twice = SetOf::new(vec![entry(1, "b"), entry(1, "b")]).unwrap();
    assert_eq!(SetOf::<Entry<'_>>::from_der(&twice.to_der().unwrap()).unwrap(), twice);
}

// ---------------------------------------------------------------------------
// Enums.

/// A CHOICE: values of one alternative compare by the inner values' own
/// order, values of different alternatives by their encodings.
#[derive(Choice, ValueOrd, Clone, Copy, Debug, PartialEq, Eq)]
enum Name<'a> {
    Number(u32),
    Utf8(Utf8StringRef<'a>),
    Printable(PrintableStringRef<'a>),
    #[asn1(context_specific = "0")]
    Flag(bool),
}

fn names() -> Vec<Name<'static>> {
    let mut values = Vec::new();
    for n in [0u32, 1, 127, 128, 256, u32::MAX] {
        values.push(Name::Number(n));
    }
    for s in ["", "a", "b", "ab", "ba"] {
        values.push(Name::Utf8(Utf8StringRef::new(s).unwrap()));
        values.push(Name::Printable(PrintableStringRef::new(s).unwrap()));
    }
    values.push(Name::Flag(false));
    values.push(Name::Flag(true));
    values
}

#[test]
fn enum_orders_alternatives_by_tag_and_values_of_one_by_their_own_order() {
    let values = names();
    each_pair(&values, |a, b| {
        let order = a.value_cmp(b).unwrap();
        if core::mem::discriminant(a) != core::mem::discriminant(b) {
            assert_eq!(order, a.der_cmp(b).unwrap(), "{a:?} against {b:?}");
            // The tags decide: INTEGER < UTF8String < PrintableString < [0].
            assert_eq!(order, a.to_der().unwrap()[0].cmp(&b.to_der().unwrap()[0]));
        } else if a.to_der().unwrap().len() == b.to_der().unwrap().len() {
            assert_eq!(order, a.der_cmp(b).unwrap(), "{a:?} against {b:?}");
        }
    });
    // Unsigned integers order numerically, which is also their DER order.
    each_pair(&values[..6], |a, b| assert_eq!(a.value_cmp(b).unwrap(), a.der_cmp(b).unwrap()));

    // A SET OF of the CHOICE is in DER order and decodes back; its
    // alternatives come in the derived order.
    let set = SetOf::new(values.clone()).unwrap();
    let der = set.to_der().unwrap();
    assert_eq!(SetOf::<Name<'_>>::from_der(&der).unwrap(), set);
    for pair in set.as_slice().windows(2) {
        if core::mem::discriminant(&pair[0]) != core::mem::discriminant(&pair[1]) {
            assert_eq!(pair[0].value_cmp(&pair[1]).unwrap(), Ordering::Less, "{:?} before {:?}", pair[0], pair[1]);
        }
    }
}
