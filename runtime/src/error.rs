//! Errors: what went wrong, at which byte, and in which field of the
//! derived types around it.

use core::fmt;

use crate::{Encode, Length, Reader, Tag, Tagged};

/// Result type of every fallible operation of this crate.
pub type Result<T> = core::result::Result<T, Error>;

/// An encoding or decoding failure: its kind, where known the byte offset
/// into the input at which the fault was found, and the path of fields from
/// the outermost derived type to the failing component
/// (`Certificate.tbs_certificate.extensions[2].extn_value`).
///
/// The path is recorded only while an error propagates through derived
/// types, in a small table beside the errors, of which the error holds the
/// key: the error stays a plain `Copy` value of a few words, so that results
/// cost on success what they cost without paths.
#[derive(Clone, Copy)]
pub struct Error {
    kind: ErrorKind,
    position: Option<Length>,
    /// The error's path: its key in the path table (the high 32 bits) and
    /// how many of that entry's steps are this error's (the low 8 bits; an
    /// entry is shared by the copies of an error, and one copy may have gone
    /// further). 0 for none. One word, so that the error is four.
    path: u64,
}

impl Error {
    /// An error of the given kind with no position yet.
    pub const fn new(kind: ErrorKind) -> Self {
        Error { kind, position: None, path: 0 }
    }

    /// An error of the given kind found at byte offset `position`.
    pub const fn at(kind: ErrorKind, position: Length) -> Self {
        Error { kind, position: Some(position), path: 0 }
    }

    /// What went wrong.
    pub const fn kind(&self) -> ErrorKind {
        self.kind
    }

    /// Byte offset into the decoder's input where the fault was found, if known.
    pub const fn position(&self) -> Option<Length> {
        self.position
    }

    /// The path from the outermost derived type to the failing component,
    /// if the error passed through one.
    pub fn path(&self) -> Option<ErrorPath> {
        if self.path == 0 {
            return None;
        }
        Some(paths::get((self.path >> 32) as u32, self.path as u8))
    }

    /// Records that this error arose in field `field` of the derived type
    /// named `ty` (no field: in the type itself, e.g. bytes after its last
    /// field). Called by generated code while the error propagates.
    #[doc(hidden)]
    #[cold]
    #[inline(never)]
    pub fn in_field(&mut self, ty: &'static str, field: &'static str) {
        let segment = if field.is_empty() { None } else { Some(PathSegment::Field(field)) };
        self.record(segment, ty);
    }

    /// Records that this error arose in the alternative `variant` of the
    /// CHOICE type named `ty` (no variant: before one was chosen, e.g. at a
    /// tag that none has). Called by generated code.
    #[doc(hidden)]
    #[cold]
    #[inline(never)]
    pub fn in_variant(&mut self, ty: &'static str, variant: &'static str) {
        let segment = if variant.is_empty() { None } else { Some(PathSegment::Variant(variant)) };
        self.record(segment, ty);
    }

    /// Records that this error arose in the element at `index` of a SEQUENCE
    /// OF or SET OF. The collection has no name of its own: the type named
    /// so far no longer heads the path.
    #[cold]
    #[inline(never)]
    pub(crate) fn in_element(&mut self, index: usize) {
        self.record(Some(PathSegment::Index(index)), "");
    }

    fn record(&mut self, segment: Option<PathSegment>, root: &'static str) {
        let (id, len) = paths::record((self.path >> 32) as u32, self.path as u8, paths::Step { segment, root });
        self.path = u64::from(id) << 32 | u64::from(len);
    }

    /// The error of a SEQUENCE component that `reader` has just read and that
    /// holds its DEFAULT value, which DER leaves out: named by the
    /// component's tag and positioned at its first byte.
    pub fn default_encoded<'a, R: Reader<'a>, T: Encode + Tagged>(reader: &R, component: &T) -> Self {
        let end = reader.position();
        let start = component.encoded_len().and_then(|len| end.checked_sub(len)).unwrap_or(end);
        Error::at(ErrorKind::DefaultEncoded { tag: component.tag() }, start)
    }

    /// This error, given `position` unless it already has one. Readers call
    /// this so that errors raised without a reader (conversions, CHOICE tag
    /// mismatches) still name the offset of the element they concern.
    pub fn or_position(mut self, position: Length) -> Self {
        self.fill_position(position);
        self
    }

    /// Gives this error `position` unless it already has one.
    #[inline]
    pub(crate) fn fill_position(&mut self, position: Length) {
        if self.position.is_none() {
            self.position = Some(position);
        }
    }

    /// Gives the error of `result`, if any, `position` unless it has one,
    /// leaving a value where it is (large values are not moved through a
    /// `map_err`).
    #[inline(always)]
    pub(crate) fn position_result<T>(mut result: Result<T>, position: Length) -> Result<T> {
        if let Err(e) = &mut result {
            if e.position.is_none() {
                e.position = Some(position);
            }
        }
        result
    }
}

/// Runs the decoder of a derived SEQUENCE named `ty`: `f` keeps the name of
/// the field it is reading in its argument (at first `first`), which an
/// error on its way out is told. [`Reader::read_fields`] runs it over the
/// SEQUENCE's content; generated code calls it itself for the content of
/// an EXPLICIT tag of the type's own.
#[doc(hidden)]
pub fn decode_fields<T>(
    ty: &'static str,
    first: &'static str,
    f: impl FnOnce(&mut &'static str) -> Result<T>,
) -> Result<T> {
    let mut field = first;
    let mut result = f(&mut field);
    if let Err(e) = &mut result {
        e.in_field(ty, field);
    }
    result
}

/// Runs the decoder of a derived CHOICE named `ty`: `f` keeps the name of
/// the alternative it has chosen in its argument (empty before it has
/// chosen one), which an error on its way out is told. Called by generated
/// code, in one call where locals, a closure called in place and a match
/// on the result would cost the compiler more.
#[doc(hidden)]
pub fn decode_choice<T>(ty: &'static str, f: impl FnOnce(&mut &'static str) -> Result<T>) -> Result<T> {
    let mut variant = "";
    let mut result = f(&mut variant);
    if let Err(e) = &mut result {
        e.in_variant(ty, variant);
    }
    result
}

/// Equal errors have the same kind, position and path.
impl PartialEq for Error {
    fn eq(&self, other: &Self) -> bool {
        self.kind == other.kind && self.position == other.position && self.path() == other.path()
    }
}

impl Eq for Error {}

impl fmt::Debug for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut s = f.debug_struct("Error");
        s.field("kind", &self.kind).field("position", &self.position);
        if let Some(path) = self.path() {
            s.field("path", &format_args!("{path}"));
        }
        s.finish()
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(&self.kind, f)?;
        if let Some(position) = self.position {
            write!(f, " at byte {position}")?;
        }
        match self.path() {
            Some(path) => write!(f, " in {path}"),
            None => Ok(()),
        }
    }
}

/// Where in the derived types an error arose: the outermost derived type's
/// name, then each field, element index and CHOICE alternative on the way to
/// the failing component. Its `Display` form reads as Rust would name it:
/// `Certificate.tbs_certificate.extensions[2].extn_value`,
/// `GeneralName::DirectoryName`.
///
/// A path is cut, visibly (`…`), rather than ever shown wrong: past
/// [`ErrorPath::MAX_SEGMENTS`] steps the outer ones are left out, and a path
/// whose inner part the table no longer holds (many errors at once, on
/// other threads) shows `…` where that part was.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ErrorPath {
    /// The outermost derived type's name; empty when the path starts at a
    /// SEQUENCE OF or SET OF, or is cut at its outer end.
    root: &'static str,
    /// Innermost first, the order in which they are learnt.
    segments: Vec<PathSegment>,
    /// Whether outer steps were left out.
    outer_cut: bool,
    /// Whether inner steps were lost.
    inner_cut: bool,
}

/// One step of an [`ErrorPath`].
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum PathSegment {
    /// A field of a SEQUENCE type.
    Field(&'static str),
    /// The element at this index (from 0) of a SEQUENCE OF or SET OF.
    Index(usize),
    /// The alternative of a CHOICE type, by its variant's name.
    Variant(&'static str),
}

impl ErrorPath {
    /// The most steps (segments, and passes through types that add none) a
    /// path records; nesting is bounded by [`crate::MAX_DEPTH`], so paths of
    /// real data stay far below.
    pub const MAX_SEGMENTS: usize = 128;

    /// The outermost derived type's name, or `""` when the outermost
    /// segment is an element of a SEQUENCE OF or SET OF or the path is cut
    /// at its outer end.
    pub fn root(&self) -> &'static str {
        self.root
    }

    /// The segments kept, outermost first.
    pub fn segments(&self) -> impl Iterator<Item = PathSegment> + '_ {
        self.segments.iter().rev().copied()
    }

    /// Whether a part of the path was cut (shown as `…`).
    pub fn is_cut(&self) -> bool {
        self.outer_cut || self.inner_cut
    }
}

impl fmt::Display for ErrorPath {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.outer_cut {
            f.write_str("…")?;
        } else {
            f.write_str(self.root)?;
        }
        for segment in self.segments() {
            match segment {
                PathSegment::Field(name) => write!(f, ".{name}")?,
                PathSegment::Index(index) => write!(f, "[{index}]")?,
                PathSegment::Variant(name) => write!(f, "::{name}")?,
            }
        }
        if self.inner_cut {
            let alone = !self.outer_cut && self.root.is_empty() && self.segments.is_empty();
            f.write_str(if alone { "…" } else { ".…" })?;
        }
        Ok(())
    }
}

/// The table of error paths: the steps of the most recent paths, each under
/// the key its errors hold. Touched only while errors propagate.
mod paths {
    use std::collections::VecDeque;
    use std::sync::{Mutex, MutexGuard};

    use super::{ErrorPath, PathSegment};

    /// How many paths are kept; the oldest go first.
    pub(super) const KEPT: usize = 256;

    /// One pass of an error through a derived type or a collection: the
    /// segment it adds, if any, and the name that heads the path after it.
    #[derive(Clone, Copy)]
    pub(super) struct Step {
        pub(super) segment: Option<PathSegment>,
        pub(super) root: &'static str,
    }

    struct Entry {
        id: u32,
        steps: Vec<Step>,
        /// The inner steps were lost (their entry had gone).
        inner_cut: bool,
        /// Steps past `ErrorPath::MAX_SEGMENTS` were left out.
        outer_cut: bool,
    }

    struct Table {
        last_id: u32,
        entries: VecDeque<Entry>,
    }

    static TABLE: Mutex<Table> = Mutex::new(Table { last_id: 0, entries: VecDeque::new() });

    fn table() -> MutexGuard<'static, Table> {
        // A panic elsewhere while the table was held leaves it consistent.
        TABLE.lock().unwrap_or_else(std::sync::PoisonError::into_inner)
    }

    /// Adds `step` to the path of `len` steps under `id` (none: `len` 0),
    /// and returns the key and length of the longer path.
    pub(super) fn record(id: u32, len: u8, step: Step) -> (u32, u8) {
        let mut table = table();
        let len = usize::from(len);
        // The newest first: an error that propagates extends the path it
        // made last.
        let found = table.entries.iter().rposition(|e| e.id == id && len > 0 && e.steps.len() >= len);
        let index = match found {
            // Another copy of the error went further: this one forks.
            Some(i) if table.entries[i].steps.len() != len => {
                let (steps, inner_cut, outer_cut) = {
                    let e = &table.entries[i];
                    (e.steps[..len].to_vec(), e.inner_cut, e.outer_cut)
                };
                table.insert(steps, inner_cut, outer_cut)
            }
            Some(i) => i,
            // A path that the table no longer holds goes on, its start lost.
            None => table.insert(Vec::new(), len > 0, false),
        };
        let entry = &mut table.entries[index];
        if entry.steps.len() < ErrorPath::MAX_SEGMENTS {
            entry.steps.push(step);
        } else {
            entry.outer_cut = true;
        }
        // At most MAX_SEGMENTS (128) steps.
        (entry.id, entry.steps.len() as u8)
    }

    impl Table {
        fn insert(&mut self, steps: Vec<Step>, inner_cut: bool, outer_cut: bool) -> usize {
            if self.entries.len() >= KEPT {
                self.entries.pop_front();
            }
            // Keys are not reused before 2^32 - 1 more paths were made.
            self.last_id = self.last_id.checked_add(1).unwrap_or(1);
            self.entries.push_back(Entry { id: self.last_id, steps, inner_cut, outer_cut });
            self.entries.len() - 1
        }
    }

    /// The path of `len` steps under `id`.
    pub(super) fn get(id: u32, len: u8) -> ErrorPath {
        let table = table();
        let len = usize::from(len);
        let Some(entry) = table.entries.iter().rev().find(|e| e.id == id && e.steps.len() >= len) else {
            // Gone from the table: nothing is known but that there was a path.
            return ErrorPath { root: "", segments: Vec::new(), outer_cut: false, inner_cut: true };
        };
        let steps = &entry.steps[..len];
        ErrorPath {
            root: steps.last().map_or("", |s| s.root),
            segments: steps.iter().filter_map(|s| s.segment).collect(),
            // Only the whole entry's steps reach past the cap.
            outer_cut: entry.outer_cut && len == entry.steps.len(),
            inner_cut: entry.inner_cut,
        }
    }
}

impl std::error::Error for Error {}

impl From<ErrorKind> for Error {
    fn from(kind: ErrorKind) -> Self {
        Error::new(kind)
    }
}

/// Lets `?` and `try_into()?` pass through infallible conversions, such as the
/// reflexive `TryFrom<T> for T` that generated code uses when a field already
/// has the runtime type.
impl From<core::convert::Infallible> for Error {
    fn from(never: core::convert::Infallible) -> Self {
        match never {}
    }
}

/// The kinds of failure.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
#[non_exhaustive]
pub enum ErrorKind {
    /// The input ended inside a tag or length octet.
    Truncated,
    /// A container (a SEQUENCE, an EXPLICIT tag) ends where a required
    /// component should follow: the input is complete but lacks the
    /// component, which the error's path names.
    Missing {
        /// The tag of the component, when the decoder knows it.
        expected: Option<Tag>,
    },
    /// An element's length runs past the end of its container (or input).
    LengthOverrun,
    /// The indefinite length form (0x80), which DER forbids.
    IndefiniteLength,
    /// A length in long form that fits a shorter form, or has leading zeros.
    LengthNonMinimal,
    /// A length or size too large for this implementation (above 2^32 - 1).
    LengthOverflow,
    /// Bytes left inside a container, or after the value, that nothing consumed.
    TrailingData {
        /// How many bytes were left.
        remaining: Length,
    },
    /// The element does not have the tag expected here.
    TagUnexpected {
        /// The tag wanted, when there is exactly one.
        expected: Option<Tag>,
        /// The tag found.
        actual: Tag,
    },
    /// A tag number above [`crate::TagNumber::MAX`].
    TagNumberUnsupported,
    /// Identifier octets that are not valid DER: universal tag 0, a universal
    /// type with the wrong primitive/constructed bit, or a high-tag-number form
    /// that is not minimal (a number below 31, a leading 0x80 octet).
    TagInvalid,
    /// Nesting deeper than [`crate::MAX_DEPTH`].
    NestingTooDeep,
    /// An INTEGER whose content is empty or has redundant leading octets.
    IntegerNonMinimal,
    /// An INTEGER that does not fit the Rust integer type it is decoded into.
    IntegerOverflow,
    /// A BOOLEAN whose content is not exactly 0x00 or 0xFF.
    BooleanInvalid,
    /// A BIT STRING with more than 7 unused bits, unused bits in an empty
    /// string, non-zero unused bits, or no initial octet.
    BitStringInvalid,
    /// An OBJECT IDENTIFIER that is empty, has a non-minimal or unterminated
    /// arc, an arc above 2^128 - 1, or is longer than
    /// [`crate::asn1::ObjectIdentifier::MAX_LEN`] octets; or dotted text that
    /// is not a valid OID.
    OidMalformed,
    /// Content of a UTF8String that is not valid UTF-8.
    Utf8Invalid,
    /// A character outside the repertoire of the string type with this tag.
    CharacterInvalid {
        /// The string type.
        tag: Tag,
    },
    /// A time that is malformed, out of range, or not in its DER form.
    TimeInvalid {
        /// UTCTime or GeneralizedTime.
        tag: Tag,
    },
    /// SET OF elements that are not in ascending DER order.
    SetOrdering,
    /// A value that its type does not allow (a NULL with content, an unknown
    /// ENUMERATED value, ...).
    Value {
        /// The tag of the type concerned.
        tag: Tag,
    },
    /// An encoder wrote a different number of bytes than it announced.
    EncodedLengthMismatch,
    /// A DEFAULT component of a SEQUENCE encoded although its value is the
    /// default, which DER leaves out (X.690 11.5): re-encoding would drop it
    /// and change the bytes.
    DefaultEncoded {
        /// The tag of the element that holds the default value.
        tag: Tag,
    },
}

impl fmt::Display for ErrorKind {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ErrorKind::Truncated => f.write_str("input ends inside a tag or length"),
            ErrorKind::Missing { expected: Some(tag) } => write!(f, "required {tag} missing where its container ends"),
            ErrorKind::Missing { expected: None } => f.write_str("required component missing where its container ends"),
            ErrorKind::LengthOverrun => f.write_str("length runs past the end of its container"),
            ErrorKind::IndefiniteLength => f.write_str("indefinite length is not allowed in DER"),
            ErrorKind::LengthNonMinimal => f.write_str("length is not minimally encoded"),
            ErrorKind::LengthOverflow => f.write_str("length too large"),
            ErrorKind::TrailingData { remaining } if *remaining == Length::ONE => f.write_str("1 trailing byte"),
            ErrorKind::TrailingData { remaining } => write!(f, "{remaining} trailing bytes"),
            ErrorKind::TagUnexpected { expected: Some(expected), actual } => {
                write!(f, "unexpected tag {actual} (expected {expected})")
            }
            ErrorKind::TagUnexpected { expected: None, actual } => {
                write!(f, "unexpected tag {actual}")
            }
            ErrorKind::TagNumberUnsupported => f.write_str("tag number too large"),
            ErrorKind::TagInvalid => f.write_str("invalid identifier octets"),
            ErrorKind::NestingTooDeep => f.write_str("nesting too deep"),
            ErrorKind::IntegerNonMinimal => f.write_str("INTEGER is not minimally encoded"),
            ErrorKind::IntegerOverflow => f.write_str("INTEGER out of range"),
            ErrorKind::BooleanInvalid => f.write_str("BOOLEAN must be 0x00 or 0xFF"),
            ErrorKind::BitStringInvalid => f.write_str("invalid BIT STRING unused bits"),
            ErrorKind::OidMalformed => f.write_str("malformed OBJECT IDENTIFIER"),
            ErrorKind::Utf8Invalid => f.write_str("invalid UTF-8"),
            ErrorKind::CharacterInvalid { tag } => write!(f, "character not allowed in {tag}"),
            ErrorKind::TimeInvalid { tag } => write!(f, "invalid {tag}"),
            ErrorKind::SetOrdering => f.write_str("SET OF elements out of DER order"),
            ErrorKind::Value { tag } => write!(f, "invalid {tag} value"),
            ErrorKind::EncodedLengthMismatch => f.write_str("encoded length mismatch"),
            ErrorKind::DefaultEncoded { tag } => write!(f, "{tag} element holds its DEFAULT value, which DER leaves out"),
        }
    }
}

impl Tag {
    /// The error for a required component with this tag that `reader` does
    /// not have next: [`ErrorKind::Missing`] at the end of the container,
    /// else [`ErrorKind::TagUnexpected`] at the first byte of the element
    /// found in its place. Generated code calls it for a required tagged
    /// field whose element is absent.
    #[cold]
    pub fn absent_error<'a, R: Reader<'a>>(self, reader: &R) -> Error {
        if reader.is_finished() {
            return reader.error(ErrorKind::Missing { expected: Some(self) });
        }
        match reader.peek_tag() {
            Ok(actual) => self.unexpected_error(actual).or_position(reader.position()),
            Err(e) => e,
        }
    }
}

/// Generated code's check of a SEQUENCE field whose type is written
/// `Option<..>` and that has `context_specific` or `type` without
/// `optional = "true"`: where the type is the prelude's `Option`, such a
/// field cannot compile, and this check says why at the field. A type of the
/// user's own that is named `Option` passes (the fallback of
/// [`RequiredFieldFallback`] is taken).
#[doc(hidden)]
pub struct RequiredField<T: ?Sized>(core::marker::PhantomData<T>);

impl<T: ?Sized> RequiredField<T> {
    #[doc(hidden)]
    pub const fn new() -> Self {
        RequiredField(core::marker::PhantomData)
    }
}

impl<T> RequiredField<Option<T>> {
    /// Fails to compile, with the message of [`NeedsOptional`].
    #[doc(hidden)]
    pub fn check(&self)
    where
        T: NeedsOptional,
    {
    }
}

/// The check of [`RequiredField`] for every other type: nothing.
#[doc(hidden)]
pub trait RequiredFieldFallback {
    #[doc(hidden)]
    fn check(&self) {}
}

impl<T: ?Sized> RequiredFieldFallback for RequiredField<T> {}

/// Implemented by no type: the bound that carries the message for an
/// `Option` field that lacks `optional = "true"`.
#[doc(hidden)]
#[diagnostic::on_unimplemented(
    message = "an `Option` field with `context_specific` or `type` needs `optional = \"true\"`",
    label = "add `optional = \"true\"` to this field's `#[asn1(...)]`",
    note = "a required field holds its value itself (`{Self}`), not an `Option`"
)]
pub trait NeedsOptional {}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::asn1::SetOf;
    use crate::Decode;

    #[test]
    fn display_shows_kind_offset_and_path() {
        let _table = table_use();
        let one = ErrorKind::TrailingData { remaining: Length::ONE };
        let two = ErrorKind::TrailingData { remaining: Length::new(2) };
        assert_eq!(Error::at(one, Length::new(4)).to_string(), "1 trailing byte at byte 4");
        assert_eq!(Error::new(two).to_string(), "2 trailing bytes");
        let mut e = Error::at(ErrorKind::BooleanInvalid, Length::new(9));
        e.in_field("Extension", "critical");
        e.in_element(2);
        e.in_field("Tbs", "extensions");
        e.in_variant("Outer", "Tbs");
        assert_eq!(e.to_string(), "BOOLEAN must be 0x00 or 0xFF at byte 9 in Outer::Tbs.extensions[2].critical");
        let path = e.path().unwrap();
        assert_eq!(path.root(), "Outer");
        let segments: Vec<_> = path.segments().collect();
        assert_eq!(
            segments,
            [
                PathSegment::Variant("Tbs"),
                PathSegment::Field("extensions"),
                PathSegment::Index(2),
                PathSegment::Field("critical")
            ]
        );
        // A collection outside every derived type heads the path itself.
        let mut e = Error::new(ErrorKind::SetOrdering);
        e.in_field("Point", "x");
        e.in_element(0);
        assert_eq!(e.path().unwrap().to_string(), "[0].x");
        // No field: the type's own fault (bytes after its last field).
        let mut e = Error::new(one);
        e.in_field("Point", "");
        assert_eq!(e.to_string(), "1 trailing byte in Point");
    }

    /// The decoders' entry points name the component that was being read
    /// when the error arose: the first field before any is read (a length
    /// past the container), none after the last (trailing bytes), none before
    /// an alternative is chosen.
    #[test]
    fn entry_points_name_the_component_being_read() {
        use crate::SliceReader;
        let _table = table_use();
        // (content, length given, fields read, path, offset)
        let cases: [(&[u8], u32, usize, &str, u32); 4] = [
            (&[0x01, 0x01, 0xFF], 4, 0, "Point.x", 0),
            (&[0x01, 0x01, 0x02], 3, 1, "Point.x", 2),
            (&[0x01, 0x01, 0xFF, 0x01, 0x01, 0x07], 6, 2, "Point.y", 5),
            (&[0x01, 0x01, 0xFF, 0x05, 0x00], 5, 1, "Point", 3),
        ];
        for (content, len, fields, path, offset) in cases {
            let mut reader = SliceReader::new(content).unwrap();
            let e = reader
                .read_fields(Length::new(len), "Point", "x", |reader, field_name| {
                    let x: bool = reader.decode()?;
                    *field_name = "y";
                    let y: Option<bool> = if fields > 1 { Some(reader.decode()?) } else { None };
                    *field_name = "";
                    Ok((x, y))
                })
                .unwrap_err();
            assert_eq!(e.path().unwrap().to_string(), path, "{content:02x?}");
            assert_eq!(e.position(), Some(Length::new(offset)), "{content:02x?}");
        }
        for (read, path) in [(false, "Point.x"), (true, "Point.y")] {
            let e = decode_fields("Point", "x", |field_name| {
                if read {
                    *field_name = "y";
                }
                Err::<(), _>(Error::new(ErrorKind::BooleanInvalid))
            })
            .unwrap_err();
            assert_eq!(e.path().unwrap().to_string(), path);
        }
        for (chosen, path) in [("", "Shape"), ("Circle", "Shape::Circle")] {
            let e = decode_choice("Shape", |variant_name| {
                *variant_name = chosen;
                Err::<(), _>(Error::new(ErrorKind::BooleanInvalid))
            })
            .unwrap_err();
            assert_eq!(e.path().unwrap().to_string(), path);
        }
        assert_eq!(decode_choice("Shape", |_| Ok(7)), Ok(7));
    }

    /// Tests that look at paths made by others hold this, so that the one
    /// that fills the table does not evict theirs.
    static TABLE_USE: std::sync::Mutex<()> = std::sync::Mutex::new(());

    fn table_use() -> std::sync::MutexGuard<'static, ()> {
        TABLE_USE.lock().unwrap_or_else(std::sync::PoisonError::into_inner)
    }

    #[test]
    fn long_paths_are_cut_visibly() {
        let _table = table_use();
        let mut e = Error::new(ErrorKind::BooleanInvalid);
        e.in_field("Leaf", "flag");
        for _ in 0..ErrorPath::MAX_SEGMENTS + 3 {
            e.in_field("Node", "next");
        }
        let path = e.path().unwrap();
        assert!(path.is_cut());
        assert_eq!(path.segments().count(), ErrorPath::MAX_SEGMENTS);
        // The innermost steps are kept; the outer end shows the cut.
        let text = path.to_string();
        assert!(text.starts_with("….next.next"), "{text}");
        assert!(text.ends_with(".next.flag"), "{text}");
        let mut e = Error::new(ErrorKind::BooleanInvalid);
        for i in 0..=ErrorPath::MAX_SEGMENTS {
            e.in_element(i);
        }
        assert!(e.path().unwrap().to_string().starts_with("…[127][126]"));
    }

    #[test]
    fn copies_of_an_error_keep_their_own_paths() {
        let _table = table_use();
        let mut inner = Error::new(ErrorKind::BooleanInvalid);
        inner.in_field("Point", "x");
        let mut a = inner;
        let mut b = inner;
        a.in_field("Line", "start");
        b.in_field("Line", "end");
        b.in_element(3);
        assert_eq!(inner.path().unwrap().to_string(), "Point.x");
        assert_eq!(a.path().unwrap().to_string(), "Line.start.x");
        assert_eq!(b.path().unwrap().to_string(), "[3].end.x");
        assert_ne!(a, b);
        assert_eq!(a, a);
        // Paths made apart but alike are equal.
        let mut c = Error::new(ErrorKind::BooleanInvalid);
        c.in_field("Point", "x");
        assert_eq!(c, inner);
        assert_ne!(c, Error::new(ErrorKind::BooleanInvalid));
    }

    #[test]
    fn a_path_that_the_table_lost_shows_where() {
        let _table = table_use();
        let mut e = Error::new(ErrorKind::BooleanInvalid);
        e.in_field("Point", "x");
        let held = e;
        // Many other errors later, its entry is gone.
        for _ in 0..=paths::KEPT {
            Error::new(ErrorKind::SetOrdering).in_element(0);
        }
        assert_eq!(held.path().unwrap().to_string(), "…");
        e.in_field("Line", "start");
        assert_eq!(e.path().unwrap().to_string(), "Line.start.…");
    }

    #[test]
    fn collections_give_the_failing_elements_index() {
        let _table = table_use();
        // SEQUENCE OF BOOLEAN whose third element is not DER.
        let der = [0x30, 0x09, 0x01, 0x01, 0x00, 0x01, 0x01, 0xFF, 0x01, 0x01, 0x01];
        let e = Vec::<bool>::from_der(&der).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::BooleanInvalid, Some(Length::new(10))));
        assert_eq!(e.path().map(|p| p.to_string()).as_deref(), Some("[2]"));
        // SET OF: the first element, a later one, and one out of order.
        let cases: [(&[u8], ErrorKind, &str); 3] = [
            (&[0x31, 0x03, 0x01, 0x01, 0x01], ErrorKind::BooleanInvalid, "[0]"),
            (&[0x31, 0x06, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01], ErrorKind::BooleanInvalid, "[1]"),
            (&[0x31, 0x06, 0x01, 0x01, 0xFF, 0x01, 0x01, 0x00], ErrorKind::SetOrdering, "[1]"),
        ];
        for (der, kind, path) in cases {
            let e = SetOf::<bool>::from_der(der).unwrap_err();
            assert_eq!((e.kind(), e.path().map(|p| p.to_string()).as_deref()), (kind, Some(path)), "{der:02x?}");
        }
    }

    /// The check that generated code writes for a field typed `Option<..>`
    /// without `optional` passes for every type but the prelude's `Option`
    /// (which fails to compile, see the UI tests), among them one's own
    /// type named `Option`.
    #[test]
    fn only_the_preludes_option_fails_the_field_check() {
        #[allow(dead_code)]
        struct Option<T>(T);
        #[allow(unused_imports)]
        use super::RequiredFieldFallback as _;
        super::RequiredField::<Option<u8>>::new().check();
        super::RequiredField::<Vec<core::option::Option<u8>>>::new().check();
        super::RequiredField::<str>::new().check();
    }

    #[test]
    fn a_container_that_ends_before_a_component_lacks_it() {
        // Inside a container: missing. At the end of the whole input: cut short.
        let mut reader = crate::SliceReader::new(&[0x30, 0x00]).unwrap();
        let header = crate::Header::decode(&mut reader).unwrap();
        let e = reader.read_nested(header.length, |r| r.decode::<bool>()).unwrap_err();
        assert_eq!((e.kind(), e.position()), (ErrorKind::Missing { expected: None }, Some(Length::new(2))));
        let e = reader.peek_tag().unwrap_err();
        assert_eq!(e.kind(), ErrorKind::Truncated);
        assert_eq!(bool::from_der(&[]).unwrap_err().kind(), ErrorKind::Truncated);
    }
}
