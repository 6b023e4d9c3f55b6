//! `Box<T>` encodes and decodes as `T`, so that recursive types (a CHOICE
//! with an alternative of its own type) can be written.
//!
//! SEQUENCE types and the runtime's fixed-tag types get their tag through
//! here; a derived CHOICE implements the tag traits for `Box<Self>` itself,
//! as no implementation here could cover it beside the ones for fixed-tag
//! types.

use core::cmp::Ordering;

use crate::{DecodeValue, EncodeValue, Header, Length, Reader, Result, Sequence, ValueOrd, Writer};

impl<'a, T: DecodeValue<'a>> DecodeValue<'a> for Box<T> {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        T::decode_value(reader, header).map(Box::new)
    }
}

impl<T: EncodeValue + ?Sized> EncodeValue for Box<T> {
    fn value_len(&self) -> Result<Length> {
        (**self).value_len()
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        (**self).encode_value(writer)
    }
}

impl<'a, T: Sequence<'a> + ?Sized> Sequence<'a> for Box<T> {}

impl<T: ValueOrd + ?Sized> ValueOrd for Box<T> {
    fn value_cmp(&self, other: &Self) -> Result<Ordering> {
        (**self).value_cmp(other)
    }
}

#[cfg(test)]
mod tests {
    use crate::asn1::{ObjectIdentifier, OctetString, SetOf, Utf8StringRef};
    use crate::{Decode, Encode, ValueOrd};

    /// Each boxed value has the encoding of the value, and decodes to it.
    fn same<'a, T>(value: T, der: &'a [u8])
    where
        T: Encode + PartialEq + core::fmt::Debug,
        Box<T>: crate::Choice<'a> + Encode,
    {
        assert_eq!(value.to_der().unwrap(), der);
        let boxed = Box::new(value);
        assert_eq!(boxed.to_der().unwrap(), der);
        assert_eq!(Box::<T>::from_der(der).unwrap(), boxed);
        assert_eq!(Option::<Box<T>>::from_der(der).unwrap(), Some(boxed));
    }

    #[test]
    fn boxed_values_are_their_values() {
        same(5u8, &[0x02, 0x01, 0x05]);
        same(-1i64, &[0x02, 0x01, 0xFF]);
        same(true, &[0x01, 0x01, 0xFF]);
        same(ObjectIdentifier::from_dotted("2.5.4.3"), &[0x06, 0x03, 0x55, 0x04, 0x03]);
        same(OctetString::new(vec![1]).unwrap(), &[0x04, 0x01, 0x01]);
        same(Utf8StringRef::new("a").unwrap(), &[0x0C, 0x01, b'a']);
        same(vec![1u8], &[0x30, 0x03, 0x02, 0x01, 0x01]);
        same(SetOf::new(vec![Box::new(2u8), Box::new(1)]).unwrap(), &[0x31, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02]);
        assert!(Box::<u8>::from_der(&[0x02, 0x01, 0xFF]).is_err());
        assert_eq!(Box::new(1u8).value_cmp(&Box::new(2)).unwrap(), core::cmp::Ordering::Less);
    }
}
