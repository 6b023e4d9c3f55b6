//! SET OF in the order it was read ([`SetOfAsRead`]).

use core::cmp::Ordering;
use core::ops::Deref;

use super::sequence_of::{decode_elements, elements_len, encode_elements};
use crate::traits::value_cmp_by_encoding;
use crate::{Decode, DecodeValue, Encode, EncodeValue, FixedTag, Header, Length, Reader, Result, Tag, ValueOrd, Writer};

/// SET OF whose elements may come in any order: decoding keeps them in the
/// order they were read and encoding writes them back in that order, so a
/// value re-encodes byte for byte to what was read.
///
/// Use it where the schema or the writers in the field allow a SET OF out of
/// DER order and the bytes must survive a round trip: the `certificates` and
/// `crls` of a CMS SignedData, which common tools write in the order the
/// certificates were given. Use [`super::SetOf`] everywhere DER is required
/// (the attributes of a name, signed attributes): it refuses elements out of
/// order and sorts what it encodes. Elements are still decoded strictly,
/// each as DER; only their order is free.
///
/// ```
/// use tavrin::{asn1::{SetOf, SetOfAsRead}, Decode, Encode};
///
/// let der = [0x31, 0x06, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01]; // { 2, 1 }
/// let set = SetOfAsRead::<u8>::from_der(&der)?;
/// assert_eq!(set[..], [2, 1]);
/// assert_eq!(set.to_der()?, der);
/// assert!(SetOf::<u8>::from_der(&der).is_err());
/// # Ok::<(), tavrin::Error>(())
/// ```
#[derive(Clone, Debug, Default, PartialEq, Eq, Hash)]
pub struct SetOfAsRead<T> {
    elements: Vec<T>,
}

impl<T> SetOfAsRead<T> {
    /// A set of `elements`, kept in this order.
    pub fn new(elements: Vec<T>) -> Self {
        SetOfAsRead { elements }
    }

    /// The elements, in the order read or given.
    pub fn iter(&self) -> core::slice::Iter<'_, T> {
        self.elements.iter()
    }

    /// Number of elements.
    pub fn len(&self) -> usize {
        self.elements.len()
    }

    /// Whether the set has no elements.
    pub fn is_empty(&self) -> bool {
        self.elements.is_empty()
    }

    /// The elements, in the order read or given.
    pub fn into_vec(self) -> Vec<T> {
        self.elements
    }
}

impl<T> Deref for SetOfAsRead<T> {
    type Target = [T];

    fn deref(&self) -> &[T] {
        &self.elements
    }
}

impl<T> From<Vec<T>> for SetOfAsRead<T> {
    fn from(elements: Vec<T>) -> Self {
        SetOfAsRead::new(elements)
    }
}

impl<T> FromIterator<T> for SetOfAsRead<T> {
    fn from_iter<I: IntoIterator<Item = T>>(iter: I) -> Self {
        SetOfAsRead::new(iter.into_iter().collect())
    }
}

impl<'s, T> IntoIterator for &'s SetOfAsRead<T> {
    type Item = &'s T;
    type IntoIter = core::slice::Iter<'s, T>;

    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T> IntoIterator for SetOfAsRead<T> {
    type Item = T;
    type IntoIter = std::vec::IntoIter<T>;

    fn into_iter(self) -> Self::IntoIter {
        self.elements.into_iter()
    }
}

impl<'a, T: Decode<'a>> DecodeValue<'a> for SetOfAsRead<T> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        decode_elements(reader, header).map(SetOfAsRead::new)
    }
}

impl<T: Encode> EncodeValue for SetOfAsRead<T> {
    fn value_len(&self) -> Result<Length> {
        elements_len(&self.elements)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_elements(&self.elements, writer)
    }
}

impl<T> FixedTag for SetOfAsRead<T> {
    const TAG: Tag = Tag::Set;
}

impl<T> FixedTag for &SetOfAsRead<T> {
    const TAG: Tag = Tag::Set;
}

impl<T> FixedTag for Box<SetOfAsRead<T>> {
    const TAG: Tag = Tag::Set;
}

impl<T: Encode> ValueOrd for SetOfAsRead<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        value_cmp_by_encoding(self, other)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::asn1::{ContextSpecific, SetOf};
    use crate::{ErrorKind, TagMode, TagNumber};

    #[test]
    fn keeps_the_order_read() {
        // (input, elements): out of order, in order, repeated, one, none.
        let cases: [(&[u8], &[u16]); 5] = [
            (&[0x31, 0x07, 0x02, 0x02, 0x00, 0x80, 0x02, 0x01, 0x01], &[128, 1]),
            (&[0x31, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02], &[1, 2]),
            (&[0x31, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x05], &[5, 5]),
            (&[0x31, 0x03, 0x02, 0x01, 0x07], &[7]),
            (&[0x31, 0x00], &[]),
        ];
        for (der, elements) in cases {
            let set = SetOfAsRead::<u16>::from_der(der).unwrap();
            assert_eq!(&set[..], elements, "{der:02x?}");
            assert_eq!(set.to_der().unwrap(), der);
            assert_eq!(SetOfAsRead::from(elements.to_vec()), set);
            // The strict type accepts exactly the inputs in DER order.
            let sorted = elements.windows(2).all(|w| w[0].to_der().unwrap() <= w[1].to_der().unwrap());
            assert_eq!(SetOf::<u16>::from_der(der).is_ok(), sorted, "{der:02x?}");
        }
        // Elements are still DER, the tag is still SET's.
        let bad: [(&[u8], ErrorKind); 3] = [
            (&[0x31, 0x04, 0x02, 0x02, 0x00, 0x01], ErrorKind::IntegerNonMinimal),
            (&[0x30, 0x03, 0x02, 0x01, 0x01], ErrorKind::TagUnexpected { expected: Some(Tag::Set), actual: Tag::Sequence }),
            (&[0x31, 0x03, 0x02, 0x01], ErrorKind::LengthOverrun),
        ];
        for (der, kind) in bad {
            assert_eq!(SetOfAsRead::<u16>::from_der(der).unwrap_err().kind(), kind, "{der:02x?}");
        }
        // An element that consumes nothing cannot make decoding loop.
        assert!(SetOfAsRead::<Option<bool>>::from_der(&[0x31, 0x03, 0x02, 0x01, 0x01]).is_err());
    }

    #[test]
    fn behind_an_implicit_tag_and_ordered_as_a_value() {
        let der = [0xA0, 0x06, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01];
        let mut reader = crate::SliceReader::new(&der).unwrap();
        let field = ContextSpecific::<SetOfAsRead<u8>>::decode_implicit(&mut reader, TagNumber::new(0)).unwrap().unwrap();
        assert_eq!((field.tag_mode, &field.value[..]), (TagMode::Implicit, &[2u8, 1][..]));
        let a = SetOfAsRead::new(vec![2u8, 1]);
        let b = SetOfAsRead::new(vec![1u8, 2]);
        assert_eq!(a.value_cmp(&b).unwrap(), Ordering::Greater);
        assert_eq!(a.iter().chain(&b).copied().collect::<Vec<_>>(), [2, 1, 1, 2]);
        assert_eq!(a.clone().into_iter().collect::<SetOfAsRead<_>>(), a);
        assert_eq!((a.len(), a.is_empty(), a.into_vec()), (2, false, vec![2, 1]));
    }
}
