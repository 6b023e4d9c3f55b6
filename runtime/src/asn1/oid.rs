//! OBJECT IDENTIFIER.

use core::fmt;
use core::str::FromStr;

use crate::traits::{error_at, impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, Writer};

/// An OBJECT IDENTIFIER, kept as its validated content octets (inline, so
/// the type is `Copy`). Parses from and displays as dotted decimal text
/// (`"1.2.840.10045.2.1"`). Arcs may be as large as 2^128 - 1.
#[derive(Clone, Copy, PartialEq, Eq)]
#[repr(align(16))]
pub struct ObjectIdentifier {
    /// The content octets, zero after them, and their number in the last
    /// octet: four 16-octet words, written whole when built.
    repr: [u8; 64],
}

impl ObjectIdentifier {
    /// The longest content, in octets, that this type holds.
    pub const MAX_LEN: usize = 63;

    fn len(&self) -> u8 {
        self.repr[63]
    }

    /// Parses dotted decimal text, e.g. `"2.5.4.3"`.
    pub fn new(text: &str) -> Result<Self> {
        text.parse()
    }

    /// The OID of dotted decimal text, for constants: evaluated in a `const`,
    /// malformed text is a compile error. (Elsewhere it panics on malformed
    /// text; parse text that comes from input with [`ObjectIdentifier::new`].)
    ///
    /// ```
    /// use tavrin::asn1::ObjectIdentifier;
    ///
    /// const P256: ObjectIdentifier = ObjectIdentifier::from_dotted("1.2.840.10045.3.1.7");
    ///
    /// fn curve_name(oid: ObjectIdentifier) -> &'static str {
    ///     match oid {
    ///         P256 => "P-256",
    ///         _ => "other",
    ///     }
    /// }
    /// assert_eq!(curve_name("1.2.840.10045.3.1.7".parse()?), "P-256");
    /// # Ok::<(), tavrin::Error>(())
    /// ```
    ///
    /// ```compile_fail,E0080
    /// use tavrin::asn1::ObjectIdentifier;
    ///
    /// // The second arc of 1 must be below 40.
    /// const BAD: ObjectIdentifier = ObjectIdentifier::from_dotted("1.40.1");
    /// # let _ = BAD;
    /// ```
    pub const fn from_dotted(text: &str) -> Self {
        match parse_dotted(text.as_bytes()) {
            Some(oid) => oid,
            None => panic!("malformed OBJECT IDENTIFIER text"),
        }
    }

    /// An OID from its DER content octets, which must be valid
    /// ([`ErrorKind::OidMalformed`] otherwise).
    pub fn from_bytes(bytes: &[u8]) -> Result<Self> {
        validate(bytes).map_err(|index| error_at(ErrorKind::OidMalformed, Length::ZERO, index))?;
        Ok(Self::from_validated(bytes))
    }

    /// An OID from content octets that [`validate`] accepted (so at most
    /// `MAX_LEN` of them). The unused tail stays zero: equality, order and
    /// hash read the whole buffer.
    #[inline(always)]
    fn from_validated(bytes: &[u8]) -> Self {
        // Each word gathered in a register and stored whole: a short copy
        // stored octet by octet and read back in wide moves (as the value
        // is returned) stalls on store forwarding.
        let mut words = [0u64; 8];
        for (word, source) in words.iter_mut().zip(bytes.chunks(8)) {
            *word = match <[u8; 8]>::try_from(source) {
                Ok(whole) => u64::from_le_bytes(whole),
                Err(_) => source.iter().rev().fold(0u64, |word, octet| (word << 8) | u64::from(*octet)),
            };
        }
        words[7] |= (bytes.len() as u64) << 56; // at most MAX_LEN
        let mut repr = [0u8; 64];
        for (target, word) in repr.chunks_exact_mut(8).zip(words) {
            target.copy_from_slice(&word.to_le_bytes());
        }
        ObjectIdentifier { repr }
    }

    /// The DER content octets.
    pub fn as_bytes(&self) -> &[u8] {
        self.repr.get(..usize::from(self.len())).unwrap_or(&[])
    }

    /// The arcs, first to last (the first subidentifier yields two arcs).
    pub fn arcs(&self) -> impl Iterator<Item = u128> + '_ {
        let mut subidentifiers = Subidentifiers { bytes: self.as_bytes() };
        let first = subidentifiers.next();
        let (a, b) = match first {
            Some(x) if x < 40 => (0, x),
            Some(x) if x < 80 => (1, x - 40),
            Some(x) => (2, x - 80),
            None => (0, 0),
        };
        [a, b].into_iter().take(if first.is_some() { 2 } else { 0 }).chain(subidentifiers)
    }
}

/// Iterates over the base-128 subidentifiers of validated content.
struct Subidentifiers<'a> {
    bytes: &'a [u8],
}

impl Iterator for Subidentifiers<'_> {
    type Item = u128;

    fn next(&mut self) -> Option<u128> {
        let end = self.bytes.iter().position(|b| b & 0x80 == 0)?;
        let (arc, rest) = self.bytes.split_at(end + 1);
        self.bytes = rest;
        // Validation bounds each arc to 128 bits.
        Some(arc.iter().fold(0u128, |value, b| (value << 7) | u128::from(b & 0x7F)))
    }
}

/// Checks content octets; on failure returns the index of the faulty octet.
/// Each arc is minimal (no leading 0x80) and at most 128 bits: 18 octets
/// carry 126, a 19th is allowed only when the first carries 2 bits or fewer
/// (at most 0x83).
#[inline]
fn validate(bytes: &[u8]) -> core::result::Result<(), usize> {
    if bytes.is_empty() || bytes.len() > ObjectIdentifier::MAX_LEN {
        return Err(0);
    }
    if bytes.len() <= 18 {
        // No arc can be too large: only the leading octets and the end to check.
        let mut previous = 0u8;
        for (index, byte) in bytes.iter().enumerate() {
            if *byte == 0x80 && previous < 0x80 {
                return Err(index); // leading 0x80: not minimal
            }
            previous = *byte;
        }
        return if previous < 0x80 { Ok(()) } else { Err(bytes.len() - 1) };
    }
    let mut start = 0;
    for (index, byte) in bytes.iter().enumerate() {
        let first = bytes.get(start).copied().unwrap_or(0);
        if index == start && *byte == 0x80 {
            return Err(index); // leading 0x80: not minimal
        }
        let arc_len = index - start + 1;
        if arc_len > 18 && (arc_len > 19 || first > 0x83) {
            return Err(index); // above 2^128 - 1
        }
        if byte & 0x80 == 0 {
            start = index + 1;
        }
    }
    if start != bytes.len() {
        return Err(bytes.len() - 1); // last arc unterminated
    }
    Ok(())
}

impl FromStr for ObjectIdentifier {
    type Err = Error;

    /// Parses dotted decimal: at least two arcs, the first 0, 1 or 2, the
    /// second below 40 unless the first is 2, decimal digits without leading
    /// zeros.
    fn from_str(text: &str) -> Result<Self> {
        parse_dotted(text.as_bytes()).ok_or(Error::new(ErrorKind::OidMalformed))
    }
}

/// Dotted decimal text to an OID (the rules of [`ObjectIdentifier::from_str`]),
/// written for `const` evaluation.
const fn parse_dotted(text: &[u8]) -> Option<ObjectIdentifier> {
    let mut repr = [0u8; 64];
    let (mut len, mut i, mut index, mut first) = (0usize, 0usize, 0usize, 0u128);
    loop {
        let start = i;
        let mut value = 0u128;
        while i < text.len() && text[i] != b'.' {
            if !text[i].is_ascii_digit() {
                return None;
            }
            value = match value.checked_mul(10) {
                Some(tens) => match tens.checked_add((text[i] - b'0') as u128) {
                    Some(value) => value,
                    None => return None,
                },
                None => return None,
            };
            i += 1;
        }
        if i == start || (i - start > 1 && text[start] == b'0') {
            return None;
        }
        // The first two arcs make the first subidentifier.
        let arc = match index {
            0 if value > 2 => return None,
            0 => {
                first = value;
                None
            }
            1 if first < 2 && value >= 40 => return None,
            1 => (first * 40).checked_add(value),
            _ => Some(value),
        };
        if index == 1 && arc.is_none() {
            return None;
        }
        if let Some(arc) = arc {
            let bits = 128 - arc.leading_zeros();
            let mut group = if bits == 0 { 1 } else { bits.div_ceil(7) };
            while group > 0 {
                group -= 1;
                if len == ObjectIdentifier::MAX_LEN {
                    return None;
                }
                repr[len] = ((arc >> (7 * group)) & 0x7F) as u8 | if group > 0 { 0x80 } else { 0 };
                len += 1;
            }
        }
        index += 1;
        if i == text.len() {
            break;
        }
        i += 1; // the dot
    }
    if index < 2 {
        return None;
    }
    // The layout of `from_validated`: the content, zeros, its length last.
    repr[63] = len as u8;
    Some(ObjectIdentifier { repr })
}

impl TryFrom<&str> for ObjectIdentifier {
    type Error = Error;

    fn try_from(text: &str) -> Result<Self> {
        text.parse()
    }
}

impl fmt::Display for ObjectIdentifier {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        for (index, arc) in self.arcs().enumerate() {
            if index > 0 {
                f.write_str(".")?;
            }
            write!(f, "{arc}")?;
        }
        Ok(())
    }
}

/// Shorter contents first, then by content.
impl Ord for ObjectIdentifier {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        self.len().cmp(&other.len()).then_with(|| self.as_bytes().cmp(other.as_bytes()))
    }
}

impl PartialOrd for ObjectIdentifier {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::hash::Hash for ObjectIdentifier {
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        self.as_bytes().hash(state);
    }
}

impl fmt::Debug for ObjectIdentifier {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "ObjectIdentifier({self})")
    }
}

impl<'a> DecodeValue<'a> for ObjectIdentifier {
    #[inline(always)]
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        validate(content).map_err(|index| error_at(ErrorKind::OidMalformed, position, index))?;
        Ok(ObjectIdentifier::from_validated(content))
    }
}

impl EncodeValue for ObjectIdentifier {
    fn value_len(&self) -> Result<Length> {
        Ok(Length::from(self.len()))
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        writer.write(self.as_bytes())
    }
}

impl_fixed_tag!(Tag::ObjectIdentifier => ObjectIdentifier);
impl_value_ord!(ObjectIdentifier);
impl_inherent_decode!(ObjectIdentifier);

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode};

    #[test]
    fn dotted_text_and_der_agree() {
        let cases: [(&str, &[u8]); 5] = [
            ("1.2.840.10045.2.1", &[0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01]),
            ("2.5.4.3", &[0x55, 0x04, 0x03]),
            ("0.0", &[0x00]),
            ("2.999.3", &[0x88, 0x37, 0x03]), // X.690 8.19.5 example
            ("2.25.340282366920938463463374607431768211455", &[
                0x69, 0x83, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
            ][..]),
        ];
        for (text, content) in cases {
            let oid: ObjectIdentifier = text.parse().unwrap();
            assert_eq!(oid.as_bytes(), content, "{text}");
            assert_eq!(ObjectIdentifier::from_dotted(text), oid);
            assert_eq!(oid.to_string(), text);
            let der = oid.to_der().unwrap();
            assert_eq!(der.get(2..), Some(content));
            assert_eq!(ObjectIdentifier::from_der(&der).unwrap(), oid);
        }
    }

    #[test]
    fn malformed_text() {
        for text in ["", "1", "3.1", "1.40", "1..2", "1.2.", "01.2", "1.02", "1.-2", "1.2a", "2.340282366920938463463374607431768211456"] {
            assert_eq!(text.parse::<ObjectIdentifier>().unwrap_err().kind(), ErrorKind::OidMalformed, "{text:?}");
        }
    }

    /// Well-known OIDs as the example compares them, written as constants.
    const KNOWN: [(ObjectIdentifier, &str); 8] = [
        (ObjectIdentifier::from_dotted("2.5.4.3"), "2.5.4.3"),
        (ObjectIdentifier::from_dotted("2.5.29.19"), "2.5.29.19"),
        (ObjectIdentifier::from_dotted("1.2.840.113549.1.1.1"), "1.2.840.113549.1.1.1"),
        (ObjectIdentifier::from_dotted("1.2.840.10045.2.1"), "1.2.840.10045.2.1"),
        (ObjectIdentifier::from_dotted("1.2.840.10045.3.1.7"), "1.2.840.10045.3.1.7"),
        (ObjectIdentifier::from_dotted("1.3.101.112"), "1.3.101.112"),
        (ObjectIdentifier::from_dotted("1.2.840.113549.1.7.2"), "1.2.840.113549.1.7.2"),
        (ObjectIdentifier::from_dotted("0.9.2342.19200300.100.1.25"), "0.9.2342.19200300.100.1.25"),
    ];

    #[test]
    fn constants_equal_what_parses_and_decodes() {
        for (oid, text) in KNOWN {
            assert_eq!((oid, oid.to_string()), (text.parse().unwrap(), text.to_string()));
            assert_eq!(ObjectIdentifier::from_der(&oid.to_der().unwrap()).unwrap(), oid);
        }
        const EC: ObjectIdentifier = KNOWN[3].0;
        let named = |oid| match oid {
            EC => "EC",
            oid if oid == KNOWN[5].0 => "Ed25519",
            _ => "other",
        };
        assert_eq!([named(KNOWN[3].0), named(KNOWN[5].0), named(KNOWN[0].0)], ["EC", "Ed25519", "other"]);
        // Outside a `const`, malformed text panics.
        assert!(std::panic::catch_unwind(|| ObjectIdentifier::from_dotted("1.2.")).is_err());
    }

    /// Bit counting, arc by arc: the plain statement of the content rules.
    fn reference_validate(bytes: &[u8]) -> core::result::Result<(), usize> {
        if bytes.is_empty() || bytes.len() > ObjectIdentifier::MAX_LEN {
            return Err(0);
        }
        let (mut start, mut bits) = (0, 0u32);
        for (index, byte) in bytes.iter().enumerate() {
            if index == start && *byte == 0x80 {
                return Err(index);
            }
            bits = if index == start { 8 - (byte & 0x7F).leading_zeros() } else { bits + 7 };
            if bits > 128 {
                return Err(index);
            }
            if byte & 0x80 == 0 {
                start = index + 1;
            }
        }
        if start != bytes.len() { Err(bytes.len() - 1) } else { Ok(()) }
    }

    #[test]
    fn validation_agrees_with_bit_counting() {
        let mut state = 0x9E37_79B9_7F4A_7C15u64;
        let octets = [0x00, 0x01, 0x7F, 0x80, 0x81, 0x83, 0x84, 0xC0, 0xFF];
        for _ in 0..200_000 {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            let len = (state % 24) as usize;
            let bytes: Vec<u8> = (0..len).map(|i| octets[((state >> (i * 2 + 8)) % 9) as usize]).collect();
            assert_eq!(validate(&bytes), reference_validate(&bytes), "{bytes:02x?}");
        }
        let longest = [vec![0x83], vec![0xFF; 17], vec![0x7F]].concat();
        assert_eq!(validate(&longest), Ok(()));
    }

    #[test]
    fn malformed_content() {
        let too_big = [0x84u8, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00];
        let cases: [(&[u8], u32); 4] = [
            (&[], 2),                  // empty
            (&[0x2A, 0x80, 0x01], 3),  // non-minimal arc
            (&[0x2A, 0x86], 3),        // unterminated
            (&too_big, 20),            // 129-bit arc
        ];
        let long_run = |first: u8, len: usize| {
            let mut arc = vec![0x80u8; len];
            arc[0] = first;
            arc[len - 1] = 0x00;
            arc
        };
        let (twenty, nineteen_wide) = (long_run(0x81, 20), long_run(0xC0, 19));
        let cases: Vec<(&[u8], u32)> = cases.into_iter().chain([(&twenty[..], 21), (&nineteen_wide[..], 20)]).collect();
        for (content, position) in cases {
            let mut der = vec![0x06, content.len() as u8];
            der.extend_from_slice(content);
            let e = ObjectIdentifier::from_der(&der).unwrap_err();
            assert_eq!((e.kind(), e.position()), (ErrorKind::OidMalformed, Some(Length::new(position))), "{content:02x?}");
        }
    }
}
