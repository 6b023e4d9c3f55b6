//! Every field and variant form the derives emit, written out as emitted and
//! checked against hand-assembled DER. A separate crate, like user code.
// The code below is written exactly as the derives emit it, and emitted code
// is generic over the field types: its `use` lines import more than each body
// needs, and some shapes are redundant for the particular types used here.
#![allow(unused_imports)]
#![allow(
    clippy::extra_unused_lifetimes,
    clippy::needless_question_mark,
    clippy::op_ref,
    clippy::unnecessary_fallible_conversions,
    clippy::useless_conversion
)]

use std::time::SystemTime;

use tavrin::asn1::{DateTime, SetOf};
use tavrin::{Decode, Encode, ErrorKind, Length, Tag, TagNumber, ValueOrd};

// ---- #[derive(Sequence, ValueOrd)] struct Inner { id: u16 }
#[derive(Clone, Debug, PartialEq)]
pub struct Inner {
    pub id: u16,
}

impl<'__tavrin_lifetime> ::tavrin::DecodeValue<'__tavrin_lifetime> for Inner {
    fn decode_value<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let id = reader.decode()?;
            Ok(Self { id })
        })
    }
}
impl<'__tavrin_lifetime> ::tavrin::EncodeValue for Inner {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [self.id.encoded_len()?].into_iter().try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        self.id.encode(writer)?;
        Ok(())
    }
}
impl<'__tavrin_lifetime> ::tavrin::Sequence<'__tavrin_lifetime> for Inner {}
impl<> ::tavrin::ValueOrd for Inner<> {
    fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> {
        #[allow(unused_imports)]
        use ::tavrin::{DerOrd, ValueOrd};
        match self.id.der_cmp(&other.id)? {
            ::core::cmp::Ordering::Equal => (),
            other => return Ok(other),
        }
        Ok(::core::cmp::Ordering::Equal)
    }
}

// ---- #[derive(Enumerated)] #[repr(u8)] enum Level { Low = 0, High = 1 }
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Level {
    Low = 0,
    High = 1,
}

impl<'__tavrin_lifetime> ::tavrin::DecodeValue<'__tavrin_lifetime> for Level {
    fn decode_value<R: ::tavrin::Reader<'__tavrin_lifetime>>(reader: &mut R, header: ::tavrin::Header) -> ::tavrin::Result<Self> {
        <u8 as ::tavrin::DecodeValue>::decode_value(reader, header)?.try_into()
    }
}
impl ::tavrin::EncodeValue for Level {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        ::tavrin::EncodeValue::value_len(&(*self as u8))
    }
    fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        ::tavrin::EncodeValue::encode_value(&(*self as u8), encoder)
    }
}
impl ::tavrin::FixedTag for Level {
    const TAG: ::tavrin::Tag = ::tavrin::Tag::Enumerated;
}
impl TryFrom<u8> for Level {
    type Error = ::tavrin::Error;
    fn try_from(n: u8) -> ::tavrin::Result<Self> {
        match n {
            0 => Ok(Self::Low),
            1 => Ok(Self::High),
            _ => Err(::tavrin::Tag::Enumerated.value_error())
        }
    }
}

// ---- #[derive(Choice, ValueOrd)] enum Entry<'a> {
//   #[asn1(context_specific = "6", constructed = "true")] Seq(Inner),
//   #[asn1(context_specific = "7", tag_mode = "IMPLICIT", type = "IA5String")] Dns(&'a str),
//   #[asn1(type = "UTF8String")] Text(&'a str),
//   Level(Level),
//   Plain(Inner) }
#[derive(Clone, Debug, PartialEq)]
pub enum Entry<'a> {
    Seq(Inner),
    Dns(&'a str),
    Text(&'a str),
    Level(Level),
    Plain(Inner),
}

impl<'a> ::tavrin::Choice<'a> for Entry<'a> {
    fn can_decode(tag: ::tavrin::Tag) -> bool {
        matches!(
            tag,
            ::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N6, }
                | ::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N7, }
                | ::tavrin::Tag::Utf8String
                | <Level as ::tavrin::FixedTag>::TAG
                | <Inner as ::tavrin::FixedTag>::TAG
        )
    }
}
impl<'a> ::tavrin::Decode<'a> for Entry<'a> {
    fn decode<R: ::tavrin::Reader<'a>>(reader: &mut R) -> ::tavrin::Result<Self> {
        use tavrin::Reader as _;
        match reader.peek_tag()? {
            ::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N6, } => Ok(Self::Seq(
                match ::tavrin::asn1::ContextSpecific::<>::decode(reader)? {
                    field if field.tag_number == ::tavrin::TagNumber::N6 => Some(field),
                    _ => None,
                }
                .ok_or_else(|| {
                    tavrin::Tag::ContextSpecific { number: ::tavrin::TagNumber::N6, constructed: true }.value_error()
                })?
                .value,
            )),
            ::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N7, } => Ok(Self::Dns(
                ::tavrin::asn1::ContextSpecific::<::tavrin::asn1::Ia5StringRef>::decode_implicit(reader, ::tavrin::TagNumber::N7)?
                    .ok_or_else(|| {
                        tavrin::Tag::ContextSpecific { number: ::tavrin::TagNumber::N7, constructed: false }.value_error()
                    })?
                    .value
                    .try_into()?,
            )),
            ::tavrin::Tag::Utf8String => Ok(Self::Text(::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?)),
            <Level as ::tavrin::FixedTag>::TAG => Ok(Self::Level(reader.decode()?)),
            <Inner as ::tavrin::FixedTag>::TAG => Ok(Self::Plain(reader.decode()?)),
            actual => Err(tavrin::ErrorKind::TagUnexpected { expected: None, actual }.into()),
        }
    }
}
impl<'a> ::tavrin::EncodeValue for Entry<'a> {
    fn encode_value(&self, encoder: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        match self {
            Self::Seq(variant) => ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N6,
                tag_mode: ::tavrin::TagMode::Explicit,
                value: variant,
            }
            .encode_value(encoder),
            Self::Dns(variant) => ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N7,
                tag_mode: ::tavrin::TagMode::Implicit,
                value: variant,
            }
            .encode_value(encoder),
            Self::Text(variant) => ::tavrin::asn1::Utf8StringRef::new(variant)?.encode_value(encoder),
            Self::Level(variant) => variant.encode_value(encoder),
            Self::Plain(variant) => variant.encode_value(encoder),
        }
    }
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        match self {
            Self::Seq(variant) => ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N6,
                tag_mode: ::tavrin::TagMode::Explicit,
                value: variant,
            }
            .value_len(),
            Self::Dns(variant) => ::tavrin::asn1::ContextSpecificRef {
                tag_number: ::tavrin::TagNumber::N7,
                tag_mode: ::tavrin::TagMode::Implicit,
                value: variant,
            }
            .value_len(),
            Self::Text(variant) => variant.value_len(),
            Self::Level(variant) => variant.value_len(),
            Self::Plain(variant) => variant.value_len(),
        }
    }
}
impl<'a> ::tavrin::Tagged for Entry<'a> {
    fn tag(&self) -> ::tavrin::Tag {
        match self {
            Self::Seq(_) => ::tavrin::Tag::ContextSpecific { constructed: true, number: ::tavrin::TagNumber::N6, },
            Self::Dns(_) => ::tavrin::Tag::ContextSpecific { constructed: false, number: ::tavrin::TagNumber::N7, },
            Self::Text(_) => ::tavrin::Tag::Utf8String,
            Self::Level(_) => <Level as ::tavrin::FixedTag>::TAG,
            Self::Plain(_) => <Inner as ::tavrin::FixedTag>::TAG,
        }
    }
}
impl<'a> ::tavrin::ValueOrd for Entry<'a> {
    fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> {
        #[allow(unused_imports)]
        use ::tavrin::ValueOrd;
        match (self, other) {
            (Self::Seq(this), Self::Seq(other)) => this.value_cmp(other),
            (Self::Plain(this), Self::Plain(other)) => this.value_cmp(other),
            (Self::Text(this), Self::Text(other)) => this.value_cmp(other),
            _ => ::tavrin::DerOrd::der_cmp(self, other),
        }
    }
}

// ---- #[derive(Sequence)] struct Kitchen<'a> {
//   #[asn1(type = "UTF8String")] name: &'a str,
//   #[asn1(type = "PrintableString")] label: &'a str,
//   #[asn1(type = "IA5String", optional = "true")] email: Option<&'a str>,
//   #[asn1(type = "TeletexString")] teletex: &'a str,
//   #[asn1(type = "VideotexString")] videotex: &'a str,
//   #[asn1(type = "BIT STRING")] flags: &'a [u8],
//   #[asn1(type = "UTCTime")] issued: DateTime,
//   #[asn1(default = "default_count")] count: u8,
//   #[asn1(default = "default_level")] level: Level,
//   entry: Option<Entry<'a>>,
//   #[asn1(context_specific = "0")] inner: Inner,
//   #[asn1(context_specific = "1", extensible = "true")] ext: Inner,
//   #[asn1(context_specific = "2", tag_mode = "IMPLICIT", type = "OCTET STRING", constructed = "true")] blob: &'a [u8],
//   #[asn1(context_specific = "3", type = "UTF8String", optional = "true")] note: Option<&'a str>,
//   #[asn1(context_specific = "4", tag_mode = "IMPLICIT", default = "SetOf::default")] list: SetOf<Inner>,
//   #[asn1(context_specific = "5", type = "GeneralizedTime", optional = "true")] stamp: Option<SystemTime> }
#[derive(Debug, PartialEq)]
pub struct Kitchen<'a> {
    pub name: &'a str,
    pub label: &'a str,
    pub email: Option<&'a str>,
    pub teletex: &'a str,
    pub videotex: &'a str,
    pub flags: &'a [u8],
    pub issued: DateTime,
    pub count: u8,
    pub level: Level,
    pub entry: Option<Entry<'a>>,
    pub inner: Inner,
    pub ext: Inner,
    pub blob: &'a [u8],
    pub note: Option<&'a str>,
    pub list: SetOf<Inner>,
    pub stamp: Option<SystemTime>,
}

fn default_count() -> u8 {
    3
}

fn default_level() -> Level {
    Level::Low
}

impl<'a> ::tavrin::DecodeValue<'a> for Kitchen<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let name = ::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?;
            let label = ::tavrin::asn1::PrintableStringRef::decode(reader)?.try_into()?;
            // As emitted for `type` + `optional` without `context_specific`,
            // "::tavrin::asn1::Ia5StringRef::decode(reader)?.map(TryInto::try_into).transpose()?",
            // this does not compile (the decoder is not optional); the form
            // below is what such a field needs.
            let email = Option::<::tavrin::asn1::Ia5StringRef>::decode(reader)?.map(TryInto::try_into).transpose()?;
            let teletex = ::tavrin::asn1::TeletexStringRef::decode(reader)?.try_into()?;
            let videotex = ::tavrin::asn1::VideotexStringRef::decode(reader)?.try_into()?;
            let flags = ::tavrin::asn1::BitStringRef::decode(reader)?.try_into()?;
            let issued = ::tavrin::asn1::UtcTime::decode(reader)?.try_into()?;
            let count = Option::<u8>::decode(reader)?.unwrap_or_else(default_count);
            let level = Option::<Level>::decode(reader)?.unwrap_or_else(default_level);
            let entry = reader.decode()?;
            let inner = match ::tavrin::asn1::ContextSpecific::<>::decode(reader)? {
                field if field.tag_number == ::tavrin::TagNumber::N0 => Some(field),
                _ => None,
            }
            .ok_or_else(|| {
                tavrin::Tag::ContextSpecific { number: ::tavrin::TagNumber::N0, constructed: false }.value_error()
            })?
            .value;
            let ext = ::tavrin::asn1::ContextSpecific::<>::decode_explicit(reader, ::tavrin::TagNumber::N1)?
                .ok_or_else(|| {
                    tavrin::Tag::ContextSpecific { number: ::tavrin::TagNumber::N1, constructed: false }.value_error()
                })?
                .value;
            let blob = ::tavrin::asn1::ContextSpecific::<::tavrin::asn1::OctetStringRef>::decode_implicit(reader, ::tavrin::TagNumber::N2)?
                .ok_or_else(|| {
                    tavrin::Tag::ContextSpecific { number: ::tavrin::TagNumber::N2, constructed: true }.value_error()
                })?
                .value
                .try_into()?;
            let note = ::tavrin::asn1::ContextSpecific::<::tavrin::asn1::Utf8StringRef>::decode_explicit(reader, ::tavrin::TagNumber::N3)?
                .map(|cs| cs.value)
                .map(TryInto::try_into)
                .transpose()?;
            let list = ::tavrin::asn1::ContextSpecific::<>::decode_implicit(reader, ::tavrin::TagNumber::N4)?
                .map(|cs| cs.value)
                .unwrap_or_else(SetOf::default);
            let stamp = ::tavrin::asn1::ContextSpecific::<::tavrin::asn1::GeneralizedTime>::decode_explicit(reader, ::tavrin::TagNumber::N5)?
                .map(|cs| cs.value)
                .map(TryInto::try_into)
                .transpose()?;
            Ok(Self { name, label, email, teletex, videotex, flags, issued, count, level, entry, inner, ext, blob, note, list, stamp })
        })
    }
}

/// The encode expressions of the fields, in order; `$then` receives each.
macro_rules! kitchen_fields {
    ($self:ident, $then:ident) => {
        [
            $then!(::tavrin::asn1::Utf8StringRef::new($self.name)?),
            $then!(::tavrin::asn1::PrintableStringRef::new($self.label)?),
            $then!($self.email.as_ref().map(|field| { tavrin::Result::Ok(::tavrin::asn1::Ia5StringRef::new(field)?) }).transpose()?),
            $then!(::tavrin::asn1::TeletexStringRef::new($self.teletex)?),
            $then!(::tavrin::asn1::VideotexStringRef::new($self.videotex)?),
            $then!(::tavrin::asn1::BitStringRef::try_from($self.flags)?),
            $then!(::tavrin::asn1::UtcTime::try_from($self.issued)?),
            // DEFAULT as emitted with a borrowed value ...
            $then!({ let default_value: u8 = default_count(); if &$self.count == &default_value { None } else { Some(&$self.count) } }),
            // ... and with the value itself (a Copy type).
            $then!({ let default_value: Level = default_level(); if &$self.level == &default_value { None } else { Some($self.level) } }),
            $then!($self.entry),
            $then!(::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N0, tag_mode: ::tavrin::TagMode::Explicit, value: &$self.inner, }),
            $then!(::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N1, tag_mode: ::tavrin::TagMode::Explicit, value: &$self.ext, }),
            $then!(::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N2, tag_mode: ::tavrin::TagMode::Implicit, value: &::tavrin::asn1::OctetStringRef::new($self.blob)?, }),
            $then!($self.note.as_ref().map(|field| { tavrin::Result::Ok(::tavrin::asn1::Utf8StringRef::new(field)?) }).transpose()?.as_ref().map(|field| { ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N3, tag_mode: ::tavrin::TagMode::Explicit, value: field, } })),
            $then!({ let default_value: SetOf<Inner> = SetOf::default(); if &$self.list == &default_value { None } else { Some(::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N4, tag_mode: ::tavrin::TagMode::Implicit, value: &$self.list, }) } }),
            $then!($self.stamp.as_ref().map(|field| { tavrin::Result::Ok(::tavrin::asn1::GeneralizedTime::try_from(field)?) }).transpose()?.as_ref().map(|field| { ::tavrin::asn1::ContextSpecificRef { tag_number: ::tavrin::TagNumber::N5, tag_mode: ::tavrin::TagMode::Explicit, value: field, } })),
        ]
    };
}

impl<'a> ::tavrin::EncodeValue for Kitchen<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        macro_rules! len {
            ($e:expr) => {
                $e.encoded_len()?
            };
        }
        kitchen_fields!(self, len).into_iter().try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        macro_rules! enc {
            ($e:expr) => {
                $e.encode(writer)?
            };
        }
        let _: [(); 16] = kitchen_fields!(self, enc);
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for Kitchen<'a> {}

// ---- #[derive(Sequence, ValueOrd)] struct Named<'a> { #[asn1(type = "UTF8String")] name: &'a str, id: u16 }
#[derive(Debug, PartialEq)]
pub struct Named<'a> {
    pub name: &'a str,
    pub id: u16,
}

impl<'a> ::tavrin::DecodeValue<'a> for Named<'a> {
    fn decode_value<R: ::tavrin::Reader<'a>>(reader: &mut R, header: ::tavrin::Header,) -> ::tavrin::Result<Self> {
        use ::tavrin::{Decode as _, DecodeValue as _, Reader as _};
        reader.read_nested(header.length, |reader| {
            let name = ::tavrin::asn1::Utf8StringRef::decode(reader)?.try_into()?;
            let id = reader.decode()?;
            Ok(Self { name, id })
        })
    }
}
impl<'a> ::tavrin::EncodeValue for Named<'a> {
    fn value_len(&self) -> ::tavrin::Result<::tavrin::Length> {
        use ::tavrin::Encode as _;
        [::tavrin::asn1::Utf8StringRef::new(self.name)?.encoded_len()?, self.id.encoded_len()?]
            .into_iter()
            .try_fold(::tavrin::Length::ZERO, |acc, len| acc + len)
    }
    fn encode_value(&self, writer: &mut impl ::tavrin::Writer) -> ::tavrin::Result<()> {
        use ::tavrin::Encode as _;
        ::tavrin::asn1::Utf8StringRef::new(self.name)?.encode(writer)?;
        self.id.encode(writer)?;
        Ok(())
    }
}
impl<'a> ::tavrin::Sequence<'a> for Named<'a> {}
impl<'a> ::tavrin::ValueOrd for Named<'a> {
    fn value_cmp(&self, other: &Self) -> ::tavrin::Result<::core::cmp::Ordering> {
        #[allow(unused_imports)]
        use ::tavrin::{DerOrd, ValueOrd};
        match ::tavrin::asn1::Utf8StringRef::new(self.name)?.der_cmp(&::tavrin::asn1::Utf8StringRef::new(other.name)?)? {
            ::core::cmp::Ordering::Equal => (),
            other => return Ok(other),
        }
        match self.id.der_cmp(&other.id)? {
            ::core::cmp::Ordering::Equal => (),
            other => return Ok(other),
        }
        Ok(::core::cmp::Ordering::Equal)
    }
}

// ---- Tests

fn tlv(tag: u8, content: &[u8]) -> Vec<u8> {
    assert!(content.len() < 0x80);
    let mut out = vec![tag, content.len() as u8];
    out.extend_from_slice(content);
    out
}

fn issued() -> DateTime {
    DateTime::new(2024, 1, 2, 3, 4, 5).unwrap()
}

/// The fields every `Kitchen` below shares, as DER.
fn common_prefix() -> Vec<u8> {
    [
        tlv(0x0C, b"n"),
        tlv(0x13, b"L"),
        tlv(0x16, b"e@x"),
        tlv(0x14, b"t"),
        tlv(0x15, b"v"),
        tlv(0x03, &[0x00, 0x80]),
        tlv(0x17, b"240102030405Z"),
    ]
    .concat()
}

fn minimal_kitchen() -> Kitchen<'static> {
    Kitchen {
        name: "n",
        label: "L",
        email: Some("e@x"),
        teletex: "t",
        videotex: "v",
        flags: &[0x80],
        issued: issued(),
        count: 3,
        level: Level::Low,
        entry: None,
        inner: Inner { id: 1 },
        ext: Inner { id: 2 },
        blob: &[0xAA],
        note: None,
        list: SetOf::default(),
        stamp: None,
    }
}

#[test]
fn defaults_and_absent_optionals_are_omitted() {
    let value = minimal_kitchen();
    let content = [
        common_prefix(),
        tlv(0xA0, &tlv(0x30, &[0x02, 0x01, 0x01])),
        tlv(0xA1, &tlv(0x30, &[0x02, 0x01, 0x02])),
        tlv(0x82, &[0xAA]),
    ]
    .concat();
    let der = tlv(0x30, &content);
    assert_eq!(value.to_der().unwrap(), der);
    assert_eq!(Kitchen::from_der(&der).unwrap(), value);
}

#[test]
fn every_field_present() {
    let stamp = DateTime::new(2100, 5, 6, 7, 8, 9).unwrap().to_system_time().unwrap();
    let value = Kitchen {
        count: 7,
        level: Level::High,
        entry: Some(Entry::Dns("a.b")),
        note: Some("hi"),
        list: SetOf::new(vec![Inner { id: 5 }, Inner { id: 4 }]).unwrap(),
        stamp: Some(stamp),
        ..minimal_kitchen()
    };
    let content = [
        common_prefix(),
        tlv(0x02, &[0x07]),
        tlv(0x0A, &[0x01]),
        tlv(0x87, b"a.b"),
        tlv(0xA0, &tlv(0x30, &[0x02, 0x01, 0x01])),
        tlv(0xA1, &tlv(0x30, &[0x02, 0x01, 0x02])),
        tlv(0x82, &[0xAA]),
        tlv(0xA3, &tlv(0x0C, b"hi")),
        tlv(0xA4, &[tlv(0x30, &[0x02, 0x01, 0x04]), tlv(0x30, &[0x02, 0x01, 0x05])].concat()),
        tlv(0xA5, &tlv(0x18, b"21000506070809Z")),
    ]
    .concat();
    let der = tlv(0x30, &content);
    assert_eq!(value.to_der().unwrap(), der);
    assert_eq!(Kitchen::from_der(&der).unwrap(), value);
}

#[test]
fn choice_alternatives() {
    let cases: [(Entry<'_>, Vec<u8>); 5] = [
        (Entry::Seq(Inner { id: 1 }), tlv(0xA6, &tlv(0x30, &[0x02, 0x01, 0x01]))),
        (Entry::Dns("a.b"), tlv(0x87, b"a.b")),
        (Entry::Text("é"), tlv(0x0C, "é".as_bytes())),
        (Entry::Level(Level::High), tlv(0x0A, &[0x01])),
        (Entry::Plain(Inner { id: 258 }), tlv(0x30, &[0x02, 0x02, 0x01, 0x02])),
    ];
    for (entry, der) in &cases {
        assert_eq!(&entry.to_der().unwrap(), der, "{entry:?}");
        assert_eq!(&Entry::from_der(der).unwrap(), entry);
        assert_eq!(Option::<Entry<'_>>::from_der(der).unwrap().as_ref(), Some(entry));
    }
    // As SEQUENCE OF and SET OF elements.
    let list: Vec<Entry<'_>> = cases.iter().map(|(e, _)| e.clone()).collect();
    assert_eq!(Vec::<Entry<'_>>::from_der(&list.to_der().unwrap()).unwrap(), list);
    let set = SetOf::new(list).unwrap();
    let der = set.to_der().unwrap();
    assert_eq!(SetOf::<Entry<'_>>::from_der(&der).unwrap(), set);
    // Not an alternative: the unexpected-tag error, at the element.
    let e = Entry::from_der(&[0x02, 0x01, 0x00]).unwrap_err();
    assert_eq!((e.kind(), e.position()), (ErrorKind::TagUnexpected { expected: None, actual: Tag::Integer }, Some(Length::ZERO)));
    // An IA5String alternative refuses non-ASCII content.
    assert!(Entry::from_der(&tlv(0x87, "é".as_bytes())).is_err());
}

#[test]
fn faulty_sequences_are_rejected() {
    let good = minimal_kitchen().to_der().unwrap();
    let prefix = common_prefix();
    let tail = |parts: &[Vec<u8>]| tlv(0x30, &[prefix.clone(), parts.concat()].concat());
    let inner0 = tlv(0xA0, &tlv(0x30, &[0x02, 0x01, 0x01]));
    let inner1 = tlv(0xA1, &tlv(0x30, &[0x02, 0x01, 0x02]));
    let blob = tlv(0x82, &[0xAA]);
    let cs = |number: TagNumber, constructed: bool| ErrorKind::Value { tag: Tag::ContextSpecific { constructed, number } };
    let cases: [(Vec<u8>, ErrorKind); 6] = [
        // Required [0] carries [1]'s number: consumed and refused.
        (tail(&[inner1.clone(), inner1.clone(), blob.clone()]), cs(TagNumber::N0, false)),
        // Required extensible [1] missing.
        (tail(&[inner0.clone(), blob.clone()]), cs(TagNumber::N1, false)),
        // Required IMPLICIT [2] missing.
        (tail(&[inner0.clone(), inner1.clone()]), cs(TagNumber::N2, true)),
        // IMPLICIT [2] written constructed although OCTET STRING is primitive.
        (
            tail(&[inner0.clone(), inner1.clone(), tlv(0xA2, &[0xAA])]),
            ErrorKind::TagUnexpected {
                expected: Some(Tag::ContextSpecific { constructed: false, number: TagNumber::N2 }),
                actual: Tag::ContextSpecific { constructed: true, number: TagNumber::N2 },
            },
        ),
        // An unknown field at the end.
        (tail(&[inner0.clone(), inner1.clone(), blob.clone(), tlv(0x89, &[])]), ErrorKind::TrailingData { remaining: Length::new(2) }),
        // A DEFAULT ENUMERATED with an unknown value.
        (tail(&[tlv(0x0A, &[0x05]), inner0, inner1, blob]), ErrorKind::Value { tag: Tag::Enumerated }),
    ];
    assert!(Kitchen::from_der(&good).is_ok());
    for (der, kind) in cases {
        let e = Kitchen::from_der(&der).unwrap_err();
        assert_eq!(e.kind(), kind, "{der:02x?}");
        assert!(e.position().is_some(), "{e}");
    }
}

#[test]
fn value_ord_orders_sets() {
    let a = Named { name: "a", id: 9 };
    let b = Named { name: "b", id: 1 };
    let b2 = Named { name: "b", id: 2 };
    assert_eq!(a.value_cmp(&b).unwrap(), core::cmp::Ordering::Less);
    assert_eq!(b2.value_cmp(&b).unwrap(), core::cmp::Ordering::Greater);
    assert_eq!(Inner { id: 3 }.value_cmp(&Inner { id: 3 }).unwrap(), core::cmp::Ordering::Equal);
    let set = SetOf::new(vec![b2, a, b]).unwrap();
    let names: Vec<_> = set.iter().map(|n| (n.name, n.id)).collect();
    assert_eq!(names, [("a", 9), ("b", 1), ("b", 2)]);
    assert_eq!(SetOf::<Named<'_>>::from_der(&set.to_der().unwrap()).unwrap(), set);
}
