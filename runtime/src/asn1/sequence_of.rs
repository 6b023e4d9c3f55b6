//! SEQUENCE OF (`Vec<T>`) and SET OF ([`SetOf`]).

use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};

use crate::traits::value_cmp_by_encoding;
use crate::{
    Decode, DecodeValue, Encode, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, Tag,
    ValueOrd, Writer,
};

/// Number of elements whose headers follow one another in `bytes` (with
/// one-octet tags and lengths below 65536, as good as all), up to the first
/// that does not parse: the capacity that decoding them needs. At most
/// `MAX_PRESIZED`, so that input of many tiny elements that then fail to
/// decode cannot make a large allocation up front; longer sequences grow.
#[inline]
fn count_elements(mut bytes: &[u8]) -> usize {
    const MAX_PRESIZED: usize = 64;
    let mut count = 0;
    while count < MAX_PRESIZED {
        // Only the length octets matter here; a tag or length that is not
        // DER ends the count, and the decoder reports it.
        let (length, header_len) = match *bytes {
            [_, length, ..] if length < 0x80 => (usize::from(length), 2),
            [_, 0x81, length, ..] => (usize::from(length), 3),
            [_, 0x82, high, low, ..] => (usize::from(high) << 8 | usize::from(low), 4),
            _ => return count,
        };
        match bytes.get(header_len + length..) {
            Some(rest) => bytes = rest,
            None => return count,
        }
        count += 1;
    }
    count
}

/// Decodes elements until the container ends. Every element consumes input;
/// one that does not (an absent `Option`) ends decoding with an error rather
/// than looping.
pub(super) fn decode_elements<'a, R: Reader<'a>, T: Decode<'a>>(reader: &mut R, header: Header) -> Result<Vec<T>> {
    reader.read_nested(header.length, |reader| {
        let mut elements = Vec::with_capacity(count_elements(reader.remaining()));
        while !reader.is_finished() {
            let before = reader.position();
            match reader.decode() {
                Ok(element) => elements.push(element),
                Err(e) => return Err(in_element(e, elements.len())),
            }
            if reader.position() == before {
                return Err(reader.error(ErrorKind::Value { tag: header.tag }));
            }
        }
        Ok(elements)
    })
}

/// `e`, as the error of the element at `index`.
#[cold]
fn in_element(mut e: Error, index: usize) -> Error {
    e.in_element(index);
    e
}

pub(super) fn elements_len<T: Encode>(elements: &[T]) -> Result<Length> {
    elements.iter().try_fold(Length::ZERO, |acc, element| acc + element.encoded_len()?)
}

pub(super) fn encode_elements<T: Encode>(elements: &[T], writer: &mut impl Writer) -> Result<()> {
    elements.iter().try_for_each(|element| element.encode(writer))
}

/// SEQUENCE OF: the elements in order.
impl<'a, T: Decode<'a>> DecodeValue<'a> for Vec<T> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        decode_elements(reader, header)
    }
}

impl<T: Encode> EncodeValue for Vec<T> {
    fn value_len(&self) -> Result<Length> {
        elements_len(self)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_elements(self, writer)
    }
}

impl<T> FixedTag for Vec<T> {
    const TAG: Tag = Tag::Sequence;
}

impl<T> FixedTag for &Vec<T> {
    const TAG: Tag = Tag::Sequence;
}

impl<T> FixedTag for Box<Vec<T>> {
    const TAG: Tag = Tag::Sequence;
}

impl<T: Encode> ValueOrd for Vec<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        value_cmp_by_encoding(self, other)
    }
}

/// SET OF, its elements kept in ascending order of their DER encodings
/// (X.690 11.6), as DER writes them. Decoding rejects elements out of order
/// ([`ErrorKind::SetOrdering`]); equal elements may repeat. Where writers
/// leave a SET OF in another order and the bytes must survive a round trip
/// (the certificates of a CMS SignedData), use [`super::SetOfAsRead`].
///
/// The elements are kept in a vector (not one of them inline), so that a
/// SET OF can hold any element type, also one that holds the set itself
/// (a recursive CHOICE).
#[derive(Clone)]
pub struct SetOf<T> {
    elements: Vec<T>,
}

impl<T: Encode> SetOf<T> {
    /// A set of `elements`, sorted into DER order.
    pub fn new(elements: Vec<T>) -> Result<Self> {
        let mut keyed = elements
            .into_iter()
            .map(|element| Ok((element.to_der()?, element)))
            .collect::<Result<Vec<_>>>()?;
        keyed.sort_by(|a, b| a.0.cmp(&b.0));
        Ok(SetOf { elements: keyed.into_iter().map(|(_, element)| element).collect() })
    }

    /// Adds `element` at its place in DER order.
    pub fn insert(&mut self, element: T) -> Result<()> {
        let key = element.to_der()?;
        let mut index = self.len();
        for (i, existing) in self.iter().enumerate() {
            if existing.to_der()? > key {
                index = i;
                break;
            }
        }
        self.elements.insert(index, element);
        Ok(())
    }
}

impl<T> SetOf<T> {
    /// The elements, in DER order.
    pub fn as_slice(&self) -> &[T] {
        &self.elements
    }

    /// The elements, in DER order.
    pub fn iter(&self) -> core::slice::Iter<'_, T> {
        self.as_slice().iter()
    }

    /// Number of elements.
    pub fn len(&self) -> usize {
        self.as_slice().len()
    }

    /// Whether the set has no elements.
    pub fn is_empty(&self) -> bool {
        self.as_slice().is_empty()
    }

    /// The elements, in DER order.
    pub fn into_vec(self) -> Vec<T> {
        self.elements
    }
}

impl<T: fmt::Debug> fmt::Debug for SetOf<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("SetOf").field("elements", &self.as_slice()).finish()
    }
}

impl<T: PartialEq> PartialEq for SetOf<T> {
    fn eq(&self, other: &Self) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: Eq> Eq for SetOf<T> {}

impl<T: Hash> Hash for SetOf<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}

impl<T> Default for SetOf<T> {
    fn default() -> Self {
        SetOf { elements: Vec::new() }
    }
}

impl<'s, T> IntoIterator for &'s SetOf<T> {
    type Item = &'s T;
    type IntoIter = core::slice::Iter<'s, T>;

    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T: Encode> TryFrom<Vec<T>> for SetOf<T> {
    type Error = Error;

    fn try_from(elements: Vec<T>) -> Result<Self> {
        SetOf::new(elements)
    }
}

impl<'a, T: Decode<'a> + Encode> DecodeValue<'a> for SetOf<T> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        reader.read_nested(header.length, |reader| {
            if reader.is_finished() {
                return Ok(SetOf { elements: Vec::new() });
            }
            // The input bytes of each element are its DER encoding.
            let mut before = reader.remaining();
            // The first element is taken out of its result only once the
            // vector is allocated: copied straight after the decoder wrote
            // it, its parts would be read back before the stores that wrote
            // them are done (a store-forwarding stall).
            let first = reader.decode::<T>().map_err(|e| in_element(e, 0));
            let single = first.is_ok() && reader.is_finished();
            let capacity = if single { 1 } else { 1 + count_elements(reader.remaining()) };
            let mut elements = Vec::with_capacity(capacity);
            elements.push(first?);
            if single {
                // One element (whatever it consumed, the container is done).
                return Ok(SetOf { elements });
            }
            let mut previous = consumed(before, reader.remaining());
            if previous.is_empty() {
                return Err(reader.error(ErrorKind::Value { tag: header.tag }));
            }
            while !reader.is_finished() {
                let position = reader.position();
                before = reader.remaining();
                match reader.decode::<T>() {
                    Ok(element) => elements.push(element),
                    Err(e) => return Err(in_element(e, elements.len())),
                }
                let encoding = consumed(before, reader.remaining());
                if encoding.is_empty() {
                    return Err(reader.error(ErrorKind::Value { tag: header.tag }));
                }
                if previous > encoding {
                    return Err(in_element(Error::at(ErrorKind::SetOrdering, position), elements.len() - 1));
                }
                previous = encoding;
            }
            Ok(SetOf { elements })
        })
    }
}

/// The part of `before` that was read when `after` is left.
#[inline]
fn consumed<'a>(before: &'a [u8], after: &[u8]) -> &'a [u8] {
    before.get(..before.len().saturating_sub(after.len())).unwrap_or(before)
}

impl<T: Encode> EncodeValue for SetOf<T> {
    fn value_len(&self) -> Result<Length> {
        elements_len(self.as_slice())
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_elements(self.as_slice(), writer)
    }
}

impl<T> FixedTag for SetOf<T> {
    const TAG: Tag = Tag::Set;
}

impl<T> FixedTag for &SetOf<T> {
    const TAG: Tag = Tag::Set;
}

impl<T> FixedTag for Box<SetOf<T>> {
    const TAG: Tag = Tag::Set;
}

impl<T: Encode> ValueOrd for SetOf<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        value_cmp_by_encoding(self, other)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn sequence_of() {
        let der = [0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02];
        assert_eq!(Vec::<u8>::from_der(&der).unwrap(), [1, 2]);
        assert_eq!(vec![1u8, 2].to_der().unwrap(), der);
        assert_eq!(Vec::<u8>::new().to_der().unwrap(), [0x30, 0x00]);
        // An element that consumes nothing cannot make decoding loop.
        assert!(Vec::<Option<bool>>::from_der(&der).is_err());
    }

    #[test]
    fn presized_capacity_counts_elements_and_is_bounded() {
        let mut mixed = vec![0x05, 0x00, 0x04, 0x81, 0x80];
        mixed.extend([0u8; 0x80]);
        mixed.extend([0x04, 0x82, 0x01, 0x00]);
        mixed.extend([0u8; 0x100]);
        assert_eq!(count_elements(&mixed), 3);
        mixed.push(0x05); // a truncated header ends the count
        assert_eq!(count_elements(&mixed), 3);
        // Many tiny elements: the capacity asked for up front stays small.
        let tiny = [0x05, 0x00].repeat(10_000);
        assert_eq!(count_elements(&tiny), 64);
        let mut der = vec![0x30, 0x82, 0x4E, 0x20];
        der.extend(&tiny);
        assert!(Vec::<crate::asn1::ObjectIdentifier>::from_der(&der).is_err());
        assert_eq!(Vec::<crate::asn1::Null>::from_der(&der).unwrap().len(), 10_000);
    }

    #[test]
    fn set_of_order() {
        // DER order compares whole encodings: 0x02 0x01 0x7F < 0x02 0x02 0x00 0x80.
        let set = SetOf::new(vec![128u16, 127, 1, 127]).unwrap();
        assert_eq!(set.as_slice(), [1, 127, 127, 128]);
        let der = set.to_der().unwrap();
        assert_eq!(der, [0x31, 0x0D, 0x02, 0x01, 0x01, 0x02, 0x01, 0x7F, 0x02, 0x01, 0x7F, 0x02, 0x02, 0x00, 0x80]);
        assert_eq!(SetOf::<u16>::from_der(&der).unwrap(), set);
        let mut set = set;
        set.insert(2).unwrap();
        assert_eq!(set.as_slice(), [1, 2, 127, 127, 128]);
        let unordered = [0x31, 0x06, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01];
        let e = SetOf::<u8>::from_der(&unordered).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::SetOrdering, Some(Length::new(5))));
        // Sizes 0, 1 and 2 (a single element is decoded on a path of its own).
        let der = [0x31, 0x03, 0x02, 0x01, 0x07];
        let mut one = SetOf::<u8>::from_der(&der).unwrap();
        assert_eq!((one.as_slice(), one.to_der().unwrap()), (&[7][..], der.to_vec()));
        assert_eq!(one, SetOf::new(vec![7]).unwrap());
        one.insert(3).unwrap();
        assert_eq!(one.as_slice(), [3, 7]);
        assert_eq!(one.clone().into_vec(), [3, 7]);
        assert_eq!(SetOf::<u8>::from_der(&one.to_der().unwrap()).unwrap(), one);
        let mut empty = SetOf::<u8>::from_der(&[0x31, 0x00]).unwrap();
        assert!(empty.is_empty() && empty == SetOf::default());
        empty.insert(1).unwrap();
        assert_eq!(empty.to_der().unwrap(), [0x31, 0x03, 0x02, 0x01, 0x01]);
        // A SEQUENCE tag is not a SET.
        assert!(SetOf::<u8>::from_der(&[0x30, 0x00]).is_err());
    }
}
