//! Decodes, inspects and re-encodes a DER SEQUENCE.
//!
//! `Version ::= SEQUENCE { major INTEGER, minor INTEGER }`
//!
//! The impls below are written by hand in the shape that `#[derive(Sequence)]`
//! generates for the same struct: a value decoder that reads the fields in
//! order, a value encoder, and the SEQUENCE marker that supplies the tag.
//!
//! Run with `cargo run --example version`.

use tavrin::{Decode, DecodeValue, Encode, EncodeValue, Header, Length, Reader, Result, Sequence, Writer};

#[derive(Debug, PartialEq)]
struct Version {
    major: u8,
    minor: u8,
}

impl<'a> DecodeValue<'a> for Version {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        reader.read_nested(header.length, |reader| {
            let major = reader.decode()?;
            let minor = reader.decode()?;
            Ok(Self { major, minor })
        })
    }
}

impl EncodeValue for Version {
    fn value_len(&self) -> Result<Length> {
        [self.major.encoded_len()?, self.minor.encoded_len()?]
            .into_iter()
            .try_fold(Length::ZERO, |acc, len| acc + len)
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        self.major.encode(writer)?;
        self.minor.encode(writer)
    }
}

impl<'a> Sequence<'a> for Version {}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect::<Vec<_>>().join(" ")
}

fn main() -> Result<()> {
    let der = [0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02];
    let version = Version::from_der(&der)?;
    println!("decoded  {}  ->  {version:?}", hex(&der));

    let next = Version { major: version.major, minor: version.minor + 128 };
    let encoded = next.to_der()?;
    println!("encoded  {next:?}  ->  {}", hex(&encoded));
    assert_eq!(Version::from_der(&encoded)?, next);

    // Not DER: the minor version is encoded with a superfluous leading zero.
    let bad = [0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0x02];
    match Version::from_der(&bad) {
        Ok(v) => println!("accepted {}  ->  {v:?} (unexpected)", hex(&bad)),
        Err(e) => println!("rejected {}  ->  {e}", hex(&bad)),
    }
    Ok(())
}
