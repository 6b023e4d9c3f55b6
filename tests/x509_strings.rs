//! The string types of X.509 names and policies as derived CHOICE variants and
//! SEQUENCE fields: DirectoryString and DisplayText (RFC 5280), checked on
//! hand-assembled DER and on DER that OpenSSL 3.0 wrote
//! (`openssl asn1parse -genconf`); and the owned OCTET STRING beside
//! `Vec<u8>`, which is SEQUENCE OF INTEGER.

use tavrin::asn1::{
    BmpString, BmpStringRef, Ia5StringRef, NumericString, NumericStringRef, OctetString, PrintableStringRef, TeletexStringRef,
    UniversalString, UniversalStringRef, Utf8StringRef, VisibleString, VisibleStringRef,
};
use tavrin::{Decode, Encode, ErrorKind, Tag, Tagged};
use tavrin_derive::{Choice, Sequence};

mod common;
use common::{hex, rejects, roundtrip};

/// `DirectoryString ::= CHOICE { teletexString TeletexString, printableString
/// PrintableString, universalString UniversalString, utf8String UTF8String,
/// bmpString BMPString }`, borrowed.
#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
enum DirectoryString<'a> {
    #[asn1(type = "TeletexString")]
    Teletex(TeletexStringRef<'a>),
    #[asn1(type = "PrintableString")]
    Printable(PrintableStringRef<'a>),
    Universal(UniversalStringRef<'a>),
    #[asn1(type = "UTF8String")]
    Utf8(Utf8StringRef<'a>),
    Bmp(BmpStringRef<'a>),
}

/// `DisplayText ::= CHOICE { ia5String IA5String, visibleString
/// VisibleString, bmpString BMPString, utf8String UTF8String }`, owned where
/// the runtime has an owned form.
#[derive(Choice, Clone, Debug, PartialEq, Eq)]
enum DisplayText<'a> {
    #[asn1(type = "IA5String")]
    Ia5(Ia5StringRef<'a>),
    Visible(VisibleString),
    Bmp(BmpString),
    Utf8(String),
}

/// Every new string type as a field, borrowed and owned, and OPTIONAL.
#[derive(Sequence, Debug, PartialEq)]
struct AllStrings<'a> {
    bmp: BmpStringRef<'a>,
    universal: UniversalString,
    visible: VisibleStringRef<'a>,
    numeric: NumericString,
    extra: Option<NumericStringRef<'a>>,
}

#[test]
fn directory_string_picks_each_alternative() {
    let cases: [(&str, &str); 5] = [
        ("14 02 48 69", "Hi"),
        ("13 02 48 69", "Hi"),
        ("1C 08 00 00 00 48 00 01 F6 00", "H😀"),
        ("0C 03 C3 A9 21", "é!"),
        ("1E 04 00 E9 20 AC", "é€"),
    ];
    for (der, text) in cases {
        let der = hex(der);
        let value = DirectoryString::from_der(&der).unwrap();
        let shown = match value {
            DirectoryString::Teletex(s) => s.to_str().unwrap().to_owned(),
            DirectoryString::Printable(s) => s.to_string(),
            DirectoryString::Universal(s) => s.to_string(),
            DirectoryString::Utf8(s) => s.to_string(),
            DirectoryString::Bmp(s) => s.to_string(),
        };
        assert_eq!(shown, text, "{der:02X?}");
        assert_eq!(value.tag(), Tag::from_octet(der[0]).unwrap());
        assert_eq!(value.to_der().unwrap(), der);
    }
    // Teletex content is kept as octets, whatever they are.
    roundtrip(&hex("14 01 E9"), &DirectoryString::Teletex(TeletexStringRef::new(&[0xE9u8]).unwrap()));
    // A VisibleString is no DirectoryString; a surrogate is no BMPString.
    rejects::<DirectoryString<'_>>(&hex("1A 01 41"), ErrorKind::TagUnexpected { expected: None, actual: Tag::VisibleString });
    rejects::<DirectoryString<'_>>(&hex("1E 02 D8 00"), ErrorKind::CharacterInvalid { tag: Tag::BmpString });
}

#[test]
fn display_text_owned_alternatives() {
    let cases = [
        ("16 02 68 69", None),
        ("1A 02 68 69", Some(DisplayText::Visible(VisibleString::new("hi").unwrap()))),
        ("1E 04 00 68 00 69", Some(DisplayText::Bmp(BmpString::new("hi").unwrap()))),
        ("0C 02 68 69", Some(DisplayText::Utf8("hi".to_owned()))),
    ];
    for (der, expected) in cases {
        let der = hex(der);
        let expected = expected.unwrap_or(DisplayText::Ia5(Ia5StringRef::new("hi").unwrap()));
        roundtrip(&der, &expected);
    }
    rejects::<DisplayText<'_>>(&hex("1A 01 0A"), ErrorKind::CharacterInvalid { tag: Tag::VisibleString });
}

#[test]
fn openssl_written_strings_as_fields() {
    // SEQUENCE { BMPSTRING "Grüße €", UNIVERSALSTRING "a😀é",
    //   VISIBLESTRING "Hello, World~", NUMERICSTRING "0123 456789" }
    let der = hex(
        "303a 1e0e 0047007200fc00df0065002020ac 1c0c 00000061 0001f600 000000e9
         1a0d 48656c6c6f2c20576f726c647e 120b 3031323320343536373839",
    );
    let value = AllStrings::from_der(&der).unwrap();
    assert_eq!(value.bmp.to_string(), "Grüße €");
    assert_eq!(value.universal.as_str(), "a😀é");
    assert_eq!(value.visible.as_str(), "Hello, World~");
    assert_eq!(value.numeric.as_str(), "0123 456789");
    assert_eq!(value.extra, None);
    assert_eq!(value.to_der().unwrap(), der);
    let built = AllStrings {
        bmp: BmpStringRef::from_bytes(&der[4..18]).unwrap(),
        universal: UniversalString::new("a😀é").unwrap(),
        visible: VisibleStringRef::new("Hello, World~").unwrap(),
        numeric: NumericString::new("0123 456789").unwrap(),
        extra: None,
    };
    roundtrip(&der, &built);
    // The OPTIONAL NumericString, present.
    let mut longer = der.clone();
    longer.extend(hex("12 01 37"));
    longer[1] += 3;
    let value = AllStrings::from_der(&longer).unwrap();
    assert_eq!(value.extra.map(|s| s.as_str()), Some("7"));
    assert_eq!(value.to_der().unwrap(), longer);
}

/// Owned octets three ways: the owned OCTET STRING type, `Vec<u8>` as
/// SEQUENCE OF INTEGER, and an OPTIONAL `Vec<u8>` made an OCTET STRING by `type`.
#[derive(Sequence, Debug, PartialEq)]
struct Octets {
    owned: OctetString,
    integers: Vec<u8>,
    #[asn1(type = "OCTET STRING", optional = "true")]
    typed: Option<Vec<u8>>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    tagged: Option<OctetString>,
}

#[derive(Choice, Debug, PartialEq)]
enum Payload {
    Octets(OctetString),
    Text(String),
}

#[test]
fn owned_octet_strings_and_vec_u8() {
    let cases = [
        (
            "30 10 | 04 02 01 FF | 30 07 02 01 01 02 02 00 FF | 04 01 FF",
            Octets { owned: OctetString::new([1, 0xFF]).unwrap(), integers: vec![1, 0xFF], typed: Some(vec![0xFF]), tagged: None },
        ),
        (
            "30 0B | 04 00 | 30 00 | 80 05 68 65 6C 6C 6F",
            Octets { owned: OctetString::default(), integers: vec![], typed: None, tagged: Some(OctetString::new("hello").unwrap()) },
        ),
    ];
    for (der, expected) in cases {
        roundtrip(&hex(der), &expected);
    }
    // An OCTET STRING where the SEQUENCE OF INTEGER belongs, and the reverse.
    rejects::<Octets>(&hex("30 06 | 04 00 | 04 00 | 04 00"), ErrorKind::TagUnexpected { expected: Some(Tag::Sequence), actual: Tag::OctetString });
    rejects::<Octets>(&hex("30 04 | 30 00 | 30 00"), ErrorKind::TagUnexpected { expected: Some(Tag::OctetString), actual: Tag::Sequence });
    roundtrip(&hex("04 02 AB CD"), &Payload::Octets(OctetString::new(vec![0xAB, 0xCD]).unwrap()));
    roundtrip(&hex("0C 01 61"), &Payload::Text("a".to_owned()));
}
