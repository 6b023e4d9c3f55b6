//! The check of a decoded DEFAULT component of a SEQUENCE: DER leaves a
//! component that holds its default value out, so one that is there must
//! differ from it. Generated decoders call these on what they read, in one
//! call that also gives the default of an absent component, where
//! closures and method calls of their own would cost the compiler more.

use crate::asn1::{ContextSpecific, TaggedValue};
use crate::{Encode, Error, Reader, Result, Tagged};

/// The value of a DEFAULT component: `present`, unless it holds the value
/// of `default` (then the error
/// [`ErrorKind::DefaultEncoded`](crate::ErrorKind::DefaultEncoded) of the
/// element that `reader` has just read), or that value when the component
/// is absent. `default` is a closure, so that a default function whose value
/// outlives the field's lifetime coerces to the field's type.
pub fn reject_default<'a, R, T>(present: Option<T>, reader: &R, default: impl FnOnce() -> T) -> Result<T>
where
    R: Reader<'a>,
    T: Encode + Tagged + PartialEq,
{
    match present {
        Some(value) => {
            if value == default() {
                return Err(Error::default_encoded(reader, &value));
            }
            Ok(value)
        }
        None => Ok(default()),
    }
}

/// The same for an element under a tag (of the context-specific class or
/// any other), whose value is compared and, unless it is the default,
/// given.
pub fn reject_default_tagged<'a, R, E>(
    present: Option<E>,
    reader: &R,
    default: impl FnOnce() -> E::Value,
) -> Result<E::Value>
where
    R: Reader<'a>,
    E: TaggedElement,
    E::Value: PartialEq,
{
    match present {
        Some(element) => {
            if *element.value() == default() {
                return Err(Error::default_encoded(reader, &element));
            }
            Ok(element.into_value())
        }
        None => Ok(default()),
    }
}

/// A decoded element under a tag, as [`reject_default_tagged`] reads it.
#[doc(hidden)]
pub trait TaggedElement: Encode + Tagged {
    /// The value under the tag.
    type Value;
    /// The value, borrowed.
    fn value(&self) -> &Self::Value;
    /// The value, taken out.
    fn into_value(self) -> Self::Value;
}

impl<T> TaggedElement for ContextSpecific<T>
where
    ContextSpecific<T>: Encode + Tagged,
{
    type Value = T;
    fn value(&self) -> &T {
        &self.value
    }
    fn into_value(self) -> T {
        self.value
    }
}

impl<T> TaggedElement for TaggedValue<T>
where
    TaggedValue<T>: Encode + Tagged,
{
    type Value = T;
    fn value(&self) -> &T {
        &self.value
    }
    fn into_value(self) -> T {
        self.value
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, ErrorKind, Length, SliceReader, Tag, TagNumber};

    #[test]
    fn a_present_default_is_an_error_at_its_element() {
        // A SEQUENCE's content: INTEGER 7 at byte 0, then [1] { BOOLEAN TRUE } at byte 3.
        let der = [0x02, 0x01, 0x07, 0xA1, 0x03, 0x01, 0x01, 0xFF];
        let mut reader = SliceReader::new(&der).unwrap();
        let integer = Option::<u8>::decode(&mut reader).unwrap();
        assert_eq!(reject_default(integer, &reader, || 5u8), Ok(7));
        let e = reject_default(integer, &reader, || 7u8).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::DefaultEncoded { tag: Tag::Integer }, Some(Length::ZERO)));
        assert_eq!(reject_default(None::<u8>, &reader, || 7u8), Ok(7));

        let tagged = ContextSpecific::<bool>::decode_explicit(&mut reader, TagNumber::N1).unwrap();
        assert_eq!(reject_default_tagged(tagged, &reader, || false), Ok(true));
        assert_eq!(reject_default_tagged(None::<ContextSpecific<bool>>, &reader, || true), Ok(true));
        let e = reject_default_tagged(tagged, &reader, || true).unwrap_err();
        let tag = Tag::ContextSpecific { constructed: true, number: TagNumber::N1 };
        assert_eq!((e.kind(), e.position()), (ErrorKind::DefaultEncoded { tag }, Some(Length::new(3))));
    }
}
