//! PEM, the textual form of DER (RFC 7468): `-----BEGIN LABEL-----`, the DER
//! in base64 lines, `-----END LABEL-----`.
//!
//! Types name their label with [`PemLabel`]; then [`DecodePem::from_pem`]
//! reads them from a text that holds exactly one block of that label, and
//! [`EncodePem::to_pem`] writes them. Borrowing types (which point into the
//! DER) decode from a [`Block`], which owns the DER: [`decode`] reads the one
//! block of a text, [`blocks`] every block of a file of many (a trust store,
//! a chain).
//!
//! ```
//! use tavrin::asn1::ObjectIdentifier;
//! use tavrin::{pem, DecodePem, EncodePem, PemLabel};
//!
//! struct Curve(ObjectIdentifier);
//! # impl tavrin::FixedTag for Curve { const TAG: tavrin::Tag = tavrin::Tag::ObjectIdentifier; }
//! # impl<'a> tavrin::DecodeValue<'a> for Curve {
//! #     fn decode_value<R: tavrin::Reader<'a>>(r: &mut R, h: tavrin::Header) -> tavrin::Result<Self> {
//! #         ObjectIdentifier::decode_value(r, h).map(Curve)
//! #     }
//! # }
//! # impl tavrin::EncodeValue for Curve {
//! #     fn value_len(&self) -> tavrin::Result<tavrin::Length> { self.0.value_len() }
//! #     fn encode_value(&self, w: &mut impl tavrin::Writer) -> tavrin::Result<()> { self.0.encode_value(w) }
//! # }
//! impl PemLabel for Curve {
//!     const PEM_LABEL: &'static str = "EC PARAMETERS";
//! }
//!
//! let text = "-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n";
//! let curve = Curve::from_pem(text)?;
//! assert_eq!(curve.0.to_string(), "1.2.840.10045.3.1.7");
//! assert_eq!(curve.to_pem()?, text);
//!
//! let block = pem::decode(text)?;
//! assert_eq!((block.label(), block.line(), block.der()), ("EC PARAMETERS", 1, &[6, 8, 42, 134, 72, 206, 61, 3, 1, 7][..]));
//! # Ok::<(), tavrin::pem::Error>(())
//! ```
//!
//! What is read: line ends LF, CRLF or CR; spaces and tabs at the end of a
//! line; base64 lines of any length (openssl writes 64 characters, some tools
//! 76), padded with `=` to whole groups of four. What is refused, each with
//! the line it is on: any other character, data after the padding, a text
//! that ends inside a group or with padding bits set, empty lines and RFC 1421
//! headers (`Proc-Type: 4,ENCRYPTED`) inside a block, a missing or different
//! END line, a malformed BEGIN or END line, and, where one block is read,
//! anything but whitespace around it. Between the blocks of a file, other
//! text is allowed (as `openssl x509 -text` writes before the block).

use core::fmt;

use crate::{Decode, Encode};

/// The PEM label of a type's block (`CERTIFICATE`, `PRIVATE KEY`, ...).
pub trait PemLabel {
    /// The label written, and read.
    const PEM_LABEL: &'static str;

    /// Whether a block with `label` holds a value of this type: the label
    /// itself by default; a type may accept legacy labels too.
    fn accepts_label(label: &str) -> bool {
        label == Self::PEM_LABEL
    }
}

/// Reading a value from a PEM text that holds exactly one block, of the
/// type's label. For types that own their data; borrowing types decode from
/// a [`Block`] (see [`Block::decode`]).
pub trait DecodePem: Sized {
    /// Decodes the one block of `text`.
    fn from_pem(text: &str) -> Result<Self, Error>;
}

impl<T: PemLabel + for<'a> Decode<'a>> DecodePem for T {
    fn from_pem(text: &str) -> Result<Self, Error> {
        decode(text)?.decode()
    }
}

/// Writing a value as a PEM block of the type's label.
pub trait EncodePem {
    /// The DER in a block, in lines of 64 characters with LF line ends.
    fn to_pem(&self) -> Result<String, Error>;
}

impl<T: PemLabel + Encode + ?Sized> EncodePem for T {
    fn to_pem(&self) -> Result<String, Error> {
        let der = self.to_der().map_err(|e| Error { kind: ErrorKind::Der(e), line: None, block: None })?;
        encode(T::PEM_LABEL, &der)
    }
}

/// A PEM error: what is wrong, and the line (from 1) it is on.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Error {
    kind: ErrorKind,
    line: Option<usize>,
    /// The label and BEGIN line of the block the fault is in.
    block: Option<(String, usize)>,
}

impl Error {
    fn at(kind: ErrorKind, line: usize) -> Self {
        Error { kind, line: Some(line), block: None }
    }

    fn in_block(mut self, label: &str, begin: usize) -> Self {
        self.block = Some((label.to_string(), begin));
        self
    }

    /// What is wrong.
    pub fn kind(&self) -> &ErrorKind {
        &self.kind
    }

    /// The line of the fault, from 1 (the BEGIN line for the block's DER);
    /// `None` for a value that could not be encoded.
    pub fn line(&self) -> Option<usize> {
        self.line
    }

    /// The label and the BEGIN line of the block the fault is in, when it
    /// is in one (so that a reader of many blocks can tell which failed).
    pub fn block(&self) -> Option<(&str, usize)> {
        self.block.as_ref().map(|(label, line)| (label.as_str(), *line))
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.line {
            Some(line) => write!(f, "{} (line {line})", self.kind),
            None => fmt::Display::fmt(&self.kind, f),
        }
    }
}

impl std::error::Error for Error {
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {
        match &self.kind {
            ErrorKind::Der(e) => Some(e),
            _ => None,
        }
    }
}

/// The kinds of PEM fault.
#[derive(Clone, Debug, PartialEq, Eq)]
#[non_exhaustive]
pub enum ErrorKind {
    /// A character that is not base64 inside a block.
    InvalidCharacter(char),
    /// Base64 characters after the `=` padding.
    DataAfterPadding,
    /// The base64 text ends inside a group of four characters.
    Truncated,
    /// The bits that the last character carries beyond the data are not zero
    /// (so another text would give the same bytes).
    NonZeroPaddingBits,
    /// An empty line inside a block.
    EmptyLine,
    /// An RFC 1421 header line (`Name: value`) inside a block, as legacy
    /// encrypted keys have; not part of PEM.
    Header(String),
    /// A BEGIN or END line that is not `-----BEGIN LABEL-----` with a valid
    /// label (or a label that cannot be written).
    InvalidBoundary,
    /// A block without its END line.
    MissingEnd {
        /// The BEGIN line's label.
        label: String,
    },
    /// A block closed by the END line of another label.
    EndMismatch {
        /// The BEGIN line's label.
        begin: String,
        /// The END line's label.
        end: String,
    },
    /// An END line outside any block.
    StrayEnd,
    /// Text other than whitespace around the block, where one block is read.
    TextOutsideBlock,
    /// No block at all, where one is read.
    NoBlock,
    /// A block whose label is not the type's.
    LabelMismatch {
        /// The type's label.
        expected: &'static str,
        /// The block's label.
        found: String,
    },
    /// The block's DER does not decode (or the value does not encode).
    Der(crate::Error),
}

impl fmt::Display for ErrorKind {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ErrorKind::InvalidCharacter(c) => write!(f, "invalid base64 character {c:?}"),
            ErrorKind::DataAfterPadding => f.write_str("base64 data after '=' padding"),
            ErrorKind::Truncated => f.write_str("base64 text ends inside a group of four characters"),
            ErrorKind::NonZeroPaddingBits => f.write_str("base64 padding bits are not zero"),
            ErrorKind::EmptyLine => f.write_str("empty line inside a PEM block"),
            ErrorKind::Header(line) => write!(f, "header line {line:?} (an encrypted legacy block)"),
            ErrorKind::InvalidBoundary => f.write_str("malformed BEGIN or END line"),
            ErrorKind::MissingEnd { label } => write!(f, "no \"-----END {label}-----\" line"),
            ErrorKind::EndMismatch { begin, end } => write!(f, "BEGIN {begin} closed by END {end}"),
            ErrorKind::StrayEnd => f.write_str("END line outside a PEM block"),
            ErrorKind::TextOutsideBlock => f.write_str("text outside the PEM block"),
            ErrorKind::NoBlock => f.write_str("no PEM block"),
            ErrorKind::LabelMismatch { expected, found } => {
                write!(f, "PEM block \"{found}\" where \"{expected}\" was expected")
            }
            ErrorKind::Der(e) => fmt::Display::fmt(e, f),
        }
    }
}

/// One block: its label, the line of its BEGIN, and the DER it holds.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Block<'t> {
    label: &'t str,
    line: usize,
    der: Vec<u8>,
}

impl<'t> Block<'t> {
    /// The label of the BEGIN and END lines.
    pub fn label(&self) -> &'t str {
        self.label
    }

    /// The line of the BEGIN, from 1.
    pub fn line(&self) -> usize {
        self.line
    }

    /// The decoded bytes.
    pub fn der(&self) -> &[u8] {
        &self.der
    }

    /// The decoded bytes.
    pub fn into_der(self) -> Vec<u8> {
        self.der
    }

    /// Decodes the block as a `T`, which may borrow from the block; the
    /// label must be one that `T` accepts.
    pub fn decode<'b, T: PemLabel + Decode<'b>>(&'b self) -> Result<T, Error> {
        if !T::accepts_label(self.label) {
            let kind = ErrorKind::LabelMismatch { expected: T::PEM_LABEL, found: self.label.to_string() };
            return Err(Error::at(kind, self.line).in_block(self.label, self.line));
        }
        T::from_der(&self.der).map_err(|e| Error::at(ErrorKind::Der(e), self.line).in_block(self.label, self.line))
    }
}

/// The one block of `text`, with nothing but whitespace before or after it.
pub fn decode(text: &str) -> Result<Block<'_>, Error> {
    let mut lines = Lines::new(text);
    let block = loop {
        let Some((number, line)) = lines.next() else {
            return Err(Error::at(ErrorKind::NoBlock, lines.number.max(1)));
        };
        if let Some(label) = boundary(line, BEGIN) {
            let label = label.map_err(|kind| Error::at(kind, number))?;
            break read_block(&mut lines, label, number)?;
        }
        if !line.trim().is_empty() {
            return Err(Error::at(ErrorKind::TextOutsideBlock, number));
        }
    };
    match lines.find(|(_, line)| !line.trim().is_empty()) {
        Some((number, _)) => Err(Error::at(ErrorKind::TextOutsideBlock, number)),
        None => Ok(block),
    }
}

/// The blocks of `text`, in order, with any text between them passed over.
/// A block that fails gives its error, and reading goes on after it.
pub fn blocks(text: &str) -> Blocks<'_> {
    Blocks { lines: Lines::new(text) }
}

/// The blocks of a text (see [`blocks`]).
#[derive(Clone, Debug)]
pub struct Blocks<'t> {
    lines: Lines<'t>,
}

impl<'t> Iterator for Blocks<'t> {
    type Item = Result<Block<'t>, Error>;

    fn next(&mut self) -> Option<Self::Item> {
        loop {
            let (number, line) = self.lines.next()?;
            match boundary(line, BEGIN) {
                Some(Ok(label)) => return Some(read_block(&mut self.lines, label, number)),
                Some(Err(kind)) => {
                    self.lines.skip_block();
                    return Some(Err(Error::at(kind, number)));
                }
                None => {}
            }
            if boundary(line, END).is_some() {
                return Some(Err(Error::at(ErrorKind::StrayEnd, number)));
            }
        }
    }
}

/// `label` as a PEM block of `der`: 64 base64 characters a line, LF line
/// ends. Fails on a label that the BEGIN line cannot carry.
pub fn encode(label: &str, der: &[u8]) -> Result<String, Error> {
    if !valid_label(label) {
        return Err(Error::at(ErrorKind::InvalidBoundary, 1));
    }
    const ALPHABET: &[u8; 64] = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    let body = der.len().div_ceil(3) * 4;
    let mut out = String::with_capacity(2 * label.len() + 32 + body + body / 64 + 1);
    out.push_str(BEGIN);
    out.push_str(label);
    out.push_str("-----\n");
    // 48 bytes make a line of 64 characters.
    for line in der.chunks(48) {
        for group in line.chunks(3) {
            let bits = group.iter().enumerate().fold(0u32, |acc, (i, &b)| acc | u32::from(b) << (16 - 8 * i));
            for i in 0..4 {
                out.push(if i <= group.len() { char::from(ALPHABET[(bits >> (18 - 6 * i) & 63) as usize]) } else { '=' });
            }
        }
        out.push('\n');
    }
    out.push_str(END);
    out.push_str(label);
    out.push_str("-----\n");
    Ok(out)
}

const BEGIN: &str = "-----BEGIN ";
const END: &str = "-----END ";

/// The lines of a text, numbered from 1, without their line ends (LF, CRLF
/// or CR).
#[derive(Clone, Debug)]
struct Lines<'t> {
    rest: Option<&'t str>,
    number: usize,
}

impl<'t> Lines<'t> {
    fn new(text: &'t str) -> Self {
        Lines { rest: (!text.is_empty()).then_some(text), number: 0 }
    }

    /// Passes over the rest of a block that failed: up to its END line, or
    /// to the next BEGIN line (left to be read) or the end of the text.
    fn skip_block(&mut self) {
        let mut ahead = self.clone();
        while let Some((_, line)) = ahead.next() {
            if boundary(line, BEGIN).is_some() {
                return;
            }
            *self = ahead.clone();
            if boundary(line, END).is_some() {
                return;
            }
        }
    }
}

impl<'t> Iterator for Lines<'t> {
    type Item = (usize, &'t str);

    fn next(&mut self) -> Option<(usize, &'t str)> {
        let text = self.rest?;
        self.number += 1;
        let (line, rest) = match text.find(['\n', '\r']) {
            Some(at) => {
                let eol = if text[at..].starts_with("\r\n") { 2 } else { 1 };
                (&text[..at], &text[at + eol..])
            }
            None => (text, ""),
        };
        self.rest = (!rest.is_empty()).then_some(rest);
        Some((self.number, line))
    }
}

/// The label of a BEGIN or END line (`marker`), if `line` is one: `Err` when
/// it starts like one but is malformed.
fn boundary<'t>(line: &'t str, marker: &str) -> Option<Result<&'t str, ErrorKind>> {
    let rest = line.strip_prefix(marker)?;
    Some(match rest.trim_end_matches([' ', '\t']).strip_suffix("-----") {
        Some(label) if valid_label(label) => Ok(label),
        _ => Err(ErrorKind::InvalidBoundary),
    })
}

/// Printable ASCII other than `-`, with single hyphens or spaces between.
fn valid_label(label: &str) -> bool {
    let bytes = label.as_bytes();
    let label_char = |b: u8| (0x21..=0x7E).contains(&b) && b != b'-';
    bytes.iter().enumerate().all(|(i, &b)| {
        label_char(b)
            || ((b == b'-' || b == b' ')
                && i > 0
                && i + 1 < bytes.len()
                && label_char(bytes[i - 1])
                && label_char(bytes[i + 1]))
    })
}

/// Reads a block's lines after its BEGIN line (number `begin`), through its
/// END line. A fault in a line of base64 passes over the rest of the block.
fn read_block<'t>(lines: &mut Lines<'t>, label: &'t str, begin: usize) -> Result<Block<'t>, Error> {
    read_block_lines(lines, label, begin).map_err(|e| e.in_block(label, begin))
}

fn read_block_lines<'t>(lines: &mut Lines<'t>, label: &'t str, begin: usize) -> Result<Block<'t>, Error> {
    let mut base64 = Base64::default();
    loop {
        let mut ahead = lines.clone();
        let Some((number, line)) = ahead.next() else {
            return Err(Error::at(ErrorKind::MissingEnd { label: label.to_string() }, begin));
        };
        if boundary(line, BEGIN).is_some() {
            // Left for the next block.
            return Err(Error::at(ErrorKind::MissingEnd { label: label.to_string() }, begin));
        }
        *lines = ahead;
        if let Some(end) = boundary(line, END) {
            let end = end.map_err(|kind| Error::at(kind, number))?;
            if end != label {
                let kind = ErrorKind::EndMismatch { begin: label.to_string(), end: end.to_string() };
                return Err(Error::at(kind, number));
            }
            let der = base64.finish().map_err(|kind| Error::at(kind, number))?;
            return Ok(Block { label, line: begin, der });
        }
        let content = line.trim_end_matches([' ', '\t']);
        let fault = if content.is_empty() {
            Err(ErrorKind::EmptyLine)
        } else if content.contains(':') {
            Err(ErrorKind::Header(content.to_string()))
        } else {
            base64.push_line(content)
        };
        if let Err(kind) = fault {
            lines.skip_block();
            return Err(Error::at(kind, number));
        }
    }
}

/// Strict base64 (RFC 4648 alphabet, `=` padding), fed a line at a time.
#[derive(Default)]
struct Base64 {
    out: Vec<u8>,
    acc: u32,
    /// Characters read, padding included.
    chars: usize,
    padding: usize,
    /// The value of the last data character, whose low bits padding leaves unused.
    last_bits: u32,
}

impl Base64 {
    fn push_line(&mut self, line: &str) -> Result<(), ErrorKind> {
        self.out.reserve(line.len() / 4 * 3);
        for c in line.chars() {
            if c == '=' {
                self.padding += 1;
                self.chars += 1;
                // At most two, and only where a group can end with them.
                if self.padding > 2 || matches!(self.chars & 3, 1 | 2) {
                    return Err(ErrorKind::InvalidCharacter('='));
                }
                continue;
            }
            if self.padding > 0 {
                return Err(ErrorKind::DataAfterPadding);
            }
            let value = match c {
                'A'..='Z' => c as u32 - 'A' as u32,
                'a'..='z' => c as u32 - 'a' as u32 + 26,
                '0'..='9' => c as u32 - '0' as u32 + 52,
                '+' => 62,
                '/' => 63,
                _ => return Err(ErrorKind::InvalidCharacter(c)),
            };
            self.acc = self.acc << 6 | value;
            self.chars += 1;
            self.last_bits = value;
            if self.chars & 3 == 0 {
                self.out.extend_from_slice(&self.acc.to_be_bytes()[1..]);
                self.acc = 0;
            }
        }
        Ok(())
    }

    fn finish(mut self) -> Result<Vec<u8>, ErrorKind> {
        if self.chars & 3 != 0 {
            return Err(ErrorKind::Truncated);
        }
        // A group of two data characters carries 12 bits for one byte, of
        // three 18 bits for two: the bits beyond must be zero.
        let (bytes, spare) = match self.padding {
            2 => (1, 0b1111),
            1 => (2, 0b11),
            _ => (0, 0),
        };
        if self.last_bits & spare != 0 {
            return Err(ErrorKind::NonZeroPaddingBits);
        }
        if bytes > 0 {
            let data_chars = 4 - self.padding as u32;
            let bits = self.acc << (6 * (4 - data_chars));
            self.out.extend_from_slice(&bits.to_be_bytes()[1..1 + bytes]);
        }
        Ok(self.out)
    }
}


#[cfg(test)]
mod tests {
    use super::*;

    fn block(body: &str) -> String {
        format!("-----BEGIN X-----\n{body}-----END X-----\n")
    }

    #[test]
    fn base64_bodies() {
        let cases: [(&str, Result<&[u8], ErrorKind>); 14] = [
            ("", Ok(b"")),
            ("TWFu\n", Ok(b"Man")),
            ("TWE=\n", Ok(b"Ma")),
            ("TQ==\n", Ok(b"M")),
            ("TW\nFu\r\nTQ==\n", Ok(b"ManM")),
            ("TWFu \t\nTQ==\n", Ok(b"ManM")),
            ("TQ\n", Err(ErrorKind::Truncated)),
            ("T\n", Err(ErrorKind::Truncated)),
            ("TQ==TQ==\n", Err(ErrorKind::DataAfterPadding)),
            ("TQ=\n", Err(ErrorKind::Truncated)),
            ("T===\n", Err(ErrorKind::InvalidCharacter('='))),
            ("TW*u\n", Err(ErrorKind::InvalidCharacter('*'))),
            ("TR==\n", Err(ErrorKind::NonZeroPaddingBits)),
            ("TWF=\n", Err(ErrorKind::NonZeroPaddingBits)),
        ];
        for (body, want) in cases {
            let got = decode(&block(body)).map(Block::into_der).map_err(|e| e.kind().clone());
            assert_eq!(got.as_deref().map_err(Clone::clone), want, "{body:?}");
        }
    }

    #[test]
    fn malformed_texts_fail_at_their_line() {
        let cases: [(&str, ErrorKind, usize); 13] = [
            ("", ErrorKind::NoBlock, 1),
            ("\n\nplain text\n", ErrorKind::TextOutsideBlock, 3),
            ("-----BEGIN X-----\nTWFu\n", ErrorKind::MissingEnd { label: "X".into() }, 1),
            (
                "-----BEGIN X-----\nTWFu\n-----END Y-----\n",
                ErrorKind::EndMismatch { begin: "X".into(), end: "Y".into() },
                3,
            ),
            ("-----BEGIN X-----\nTWFu\n\nTWFu\n-----END X-----\n", ErrorKind::EmptyLine, 3),
            (
                "-----BEGIN X-----\nProc-Type: 4,ENCRYPTED\nTWFu\n-----END X-----\n",
                ErrorKind::Header("Proc-Type: 4,ENCRYPTED".into()),
                2,
            ),
            ("-----BEGIN X-----\r\nTWFu\r\nTW u\r\n-----END X-----\r\n", ErrorKind::InvalidCharacter(' '), 3),
            ("-----BEGIN X-----\rTWFu\rTWF\r-----END X-----\r", ErrorKind::Truncated, 4),
            ("-----BEGIN X----\nTWFu\n-----END X-----\n", ErrorKind::InvalidBoundary, 1),
            ("-----BEGIN X--Y-----\n-----END X--Y-----\n", ErrorKind::InvalidBoundary, 1),
            ("-----BEGIN X-----\nTWFu\n-----END X-----\nafter\n", ErrorKind::TextOutsideBlock, 4),
            ("before\n-----BEGIN X-----\nTWFu\n-----END X-----\n", ErrorKind::TextOutsideBlock, 1),
            (&"-----BEGIN X-----\n-----END X-----\n".repeat(2), ErrorKind::TextOutsideBlock, 3),
        ];
        for (text, kind, line) in cases {
            let e = decode(text).unwrap_err();
            assert_eq!((e.kind(), e.line()), (&kind, Some(line)), "{text:?}");
            assert!(e.to_string().ends_with(&format!(" (line {line})")), "{e}");
        }
        assert_eq!(
            decode(&block("TW*u\n")).unwrap_err().to_string(),
            "invalid base64 character '*' (line 2)"
        );
    }

    #[test]
    fn blocks_of_a_file_with_text_between_and_faults_in_some() {
        let text = "Bag Attributes\n\
            -----BEGIN A-----\nTWFu\n-----END A-----\n\
            subject=CN = x\n\
            -----BEGIN B-----\nTW*u\nTWFu\n-----END B-----\n\
            -----BEGIN C-----\nTQ==\n\
            -----BEGIN D D-----\nTWE=\n-----END D D-----\n\
            -----END E-----\n\
            -----BEGIN F----\nTWFu\n-----END F----\n\
            -----BEGIN EMPTY-----\n-----END EMPTY-----";
        let got: Vec<_> = blocks(text)
            .map(|b| match b {
                Ok(b) => Ok((b.label(), b.line(), b.into_der())),
                Err(e) => Err((e.kind().clone(), e.line().unwrap(), e.block().map(|(label, _)| label.to_string()))),
            })
            .collect();
        assert_eq!(
            got,
            [
                Ok(("A", 2, b"Man".to_vec())),
                Err((ErrorKind::InvalidCharacter('*'), 7, Some("B".into()))),
                Err((ErrorKind::MissingEnd { label: "C".into() }, 10, Some("C".into()))),
                Ok(("D D", 12, b"Ma".to_vec())),
                Err((ErrorKind::StrayEnd, 15, None)),
                Err((ErrorKind::InvalidBoundary, 16, None)),
                Ok(("EMPTY", 19, vec![])),
            ]
        );
        assert_eq!(blocks("").count() + blocks("no blocks\nhere").count(), 0);
    }

    /// Texts made of the pieces PEM is made of, in any order: reading never
    /// panics, and what it reads writes back to a text that reads the same.
    #[test]
    fn arbitrary_texts_read_or_fail() {
        let pieces = [
            "-----BEGIN X-----\n", "-----END X-----\n", "-----BEGIN X-----\r\n", "-----END X-----", "-----BEGIN Y-----\n",
            "TWFu\n", "TWFu", "TQ==\n", "TWE=\r\n", "text\n", "-----END ", "-----BEGIN ", "=", "\n", "\r", " ", ":", "é",
            "-----", "A",
        ];
        let mut next = crate::tests::pseudo_random();
        let (mut read, mut failed) = (0, 0);
        for _ in 0..20_000 {
            let mut text = String::new();
            for _ in 0..next() % 12 {
                text.push_str(pieces[(next() % pieces.len() as u64) as usize]);
            }
            failed += blocks(&text).filter(Result::is_err).count();
            for block in blocks(&text).flatten().chain(decode(&text)) {
                let again = encode(block.label(), block.der()).unwrap();
                assert_eq!(decode(&again).unwrap().der(), block.der(), "{text:?}");
                read += 1;
            }
        }
        // Both kinds of outcome came up.
        assert!(read > 100 && failed > 100, "{read} read, {failed} failed");
    }

    #[test]
    fn encoding_writes_64_columns_and_reads_back() {
        for len in [0usize, 1, 2, 3, 47, 48, 49, 96, 1000] {
            let der: Vec<u8> = (0..len).map(|i| (i * 37 + 11) as u8).collect();
            let text = encode("SOME LABEL", &der).unwrap();
            let lines: Vec<&str> = text.lines().collect();
            assert_eq!(lines.first(), Some(&"-----BEGIN SOME LABEL-----"));
            assert_eq!(lines.last(), Some(&"-----END SOME LABEL-----"));
            let body = &lines[1..lines.len() - 1];
            assert_eq!(body.len(), len.div_ceil(48), "{len}");
            assert!(body.iter().rev().skip(1).all(|l| l.len() == 64), "{text}");
            assert!(text.ends_with("-----\n"));
            let block = decode(&text).unwrap();
            assert_eq!((block.label(), block.der()), ("SOME LABEL", &der[..]));
        }
        assert_eq!(encode("", b"Man").unwrap(), "-----BEGIN -----\nTWFu\n-----END -----\n");
        for label in ["A-", "-A", "A  B", "A\nB", "É"] {
            assert_eq!(encode(label, b"").unwrap_err().kind(), &ErrorKind::InvalidBoundary, "{label:?}");
        }
    }

    use crate::asn1::OctetString;

    impl PemLabel for OctetString {
        const PEM_LABEL: &'static str = "OCTETS";
    }

    struct Key;

    impl PemLabel for Key {
        const PEM_LABEL: &'static str = "PRIVATE KEY";
        fn accepts_label(label: &str) -> bool {
            matches!(label, "PRIVATE KEY" | "OLD KEY")
        }
    }

    #[test]
    fn labels_are_checked_and_der_errors_carry_the_begin_line() {
        let value = OctetString::new(b"Man".to_vec()).unwrap();
        let text = value.to_pem().unwrap();
        assert_eq!(text, "-----BEGIN OCTETS-----\nBANNYW4=\n-----END OCTETS-----\n");
        assert_eq!(OctetString::from_pem(&text).unwrap(), value);
        let other = text.replace("OCTETS", "OTHER");
        let e = OctetString::from_pem(&other).unwrap_err();
        assert_eq!(e.kind(), &ErrorKind::LabelMismatch { expected: "OCTETS", found: "OTHER".into() });
        assert_eq!(e.to_string(), "PEM block \"OTHER\" where \"OCTETS\" was expected (line 1)");
        // Not an OCTET STRING: the DER error, at the block's BEGIN line.
        let e = OctetString::from_pem("\n-----BEGIN OCTETS-----\nBQA=\n-----END OCTETS-----\n").unwrap_err();
        assert!(matches!(e.kind(), ErrorKind::Der(_)) && e.line() == Some(2), "{e:?}");
        assert_eq!(e.block(), Some(("OCTETS", 2)));
        assert!(std::error::Error::source(&e).is_some());
        assert!(Key::accepts_label("OLD KEY") && !Key::accepts_label("KEY"));
    }
}
