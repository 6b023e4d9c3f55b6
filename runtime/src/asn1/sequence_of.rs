//! SEQUENCE OF (`Vec<T>`) and SET OF ([`SetOf`]).

use core::cmp::Ordering;

use crate::traits::value_cmp_by_encoding;
use crate::{
    Decode, DecodeValue, Encode, EncodeValue, Error, ErrorKind, FixedTag, Header, Length, Reader, Result, Tag,
    ValueOrd, Writer,
};

/// Decodes elements until the container ends. Every element consumes input;
/// one that does not (an absent `Option`) ends decoding with an error rather
/// than looping.
fn decode_elements<'a, R: Reader<'a>, T: Decode<'a>>(reader: &mut R, header: Header) -> Result<Vec<T>> {
    reader.read_nested(header.length, |reader| {
        let mut elements = Vec::new();
        while !reader.is_finished() {
            let before = reader.position();
            elements.push(reader.decode()?);
            if reader.position() == before {
                return Err(reader.error(ErrorKind::Value { tag: header.tag }));
            }
        }
        Ok(elements)
    })
}

fn elements_len<T: Encode>(elements: &[T]) -> Result<Length> {
    elements.iter().try_fold(Length::ZERO, |acc, element| acc + element.encoded_len()?)
}

fn encode_elements<T: Encode>(elements: &[T], writer: &mut impl Writer) -> Result<()> {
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

impl<T: Encode> ValueOrd for Vec<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        value_cmp_by_encoding(self, other)
    }
}

/// SET OF, its elements kept in ascending order of their DER encodings
/// (X.690 11.6), as DER writes them. Decoding rejects elements out of order
/// ([`ErrorKind::SetOrdering`]); equal elements may repeat.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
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
        let mut index = self.elements.len();
        for (i, existing) in self.elements.iter().enumerate() {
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

    /// The elements, in DER order.
    pub fn into_vec(self) -> Vec<T> {
        self.elements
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
        self.elements.iter()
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
            let mut elements = Vec::new();
            // The input bytes of the previous element, which are its DER encoding.
            let mut previous: Option<&'a [u8]> = None;
            while !reader.is_finished() {
                let position = reader.position();
                let before = reader.remaining();
                elements.push(reader.decode::<T>()?);
                let consumed = before.len().saturating_sub(reader.remaining().len());
                if consumed == 0 {
                    return Err(reader.error(ErrorKind::Value { tag: header.tag }));
                }
                let encoding = before.get(..consumed).unwrap_or(before);
                if previous.is_some_and(|previous| previous > encoding) {
                    return Err(Error::at(ErrorKind::SetOrdering, position));
                }
                previous = Some(encoding);
            }
            Ok(SetOf { elements })
        })
    }
}

impl<T: Encode> EncodeValue for SetOf<T> {
    fn value_len(&self) -> Result<Length> {
        elements_len(&self.elements)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        encode_elements(&self.elements, writer)
    }
}

impl<T> FixedTag for SetOf<T> {
    const TAG: Tag = Tag::Set;
}

impl<T> FixedTag for &SetOf<T> {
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
        // A SEQUENCE tag is not a SET.
        assert!(SetOf::<u8>::from_der(&[0x30, 0x00]).is_err());
    }
}
