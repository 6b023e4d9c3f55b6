//! Derive macros for ASN.1 DER types of the `tavrin` runtime.
//!
//! Four derives turn plain Rust items into DER encoders and decoders:
//!
//! - `Sequence` on a struct with named fields: an ASN.1 SEQUENCE, fields in
//!   declaration order;
//! - `Choice` on an enum whose variants each wrap one value: an ASN.1 CHOICE,
//!   the variant picked by the tag of the next element;
//! - `Enumerated` on a C-like enum with a `u8`, `u16` or `u32` `repr`: an
//!   ASN.1 ENUMERATED (or INTEGER) value;
//! - `ValueOrd` on a struct or an enum: the DER value ordering used to sort the
//!   elements of a SET OF.
//!
//! All four read the helper attribute `#[asn1(...)]`, whose `name = "value"`
//! pairs choose ASN.1 types, tags of every class (context-specific,
//! APPLICATION, PRIVATE) on fields, alternatives and types themselves,
//! EXPLICIT or IMPLICIT tagging, OPTIONAL and DEFAULT fields.
//!
//! ```
//! use tavrin::{Decode, Encode};
//! use tavrin_derive::Sequence;
//!
//! #[derive(Sequence)]
//! struct Version {
//!     major: u8,
//!     minor: u8,
//! }
//!
//! let der = [0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02];
//! let version = Version::from_der(&der).unwrap();
//! assert_eq!((version.major, version.minor), (1, 2));
//! assert_eq!(version.to_der().unwrap(), der);
//! ```
//!
//! # Names in generated code
//!
//! Generated code names the prelude's `Ok`, `Err`, `Some`, `None`, `Option`,
//! `TryFrom`, `TryInto` and `matches!` as they are, and the runtime by its
//! crate name `tavrin` (`::tavrin::...`, in a few places `tavrin::...`). A
//! derived item therefore can't stand in a module that shadows one of those
//! names, nor in a crate that renames its dependency on the runtime
//! (`my_name = { package = "tavrin", ... }`). The names that generated code
//! binds itself (`reader`, `header`, `writer`, the decoder's type parameter
//! `R`, closure parameters) step aside where the item uses the same name, so
//! fields, parameters and DEFAULT functions may be named freely.
//!
//! The derives are implemented in C++ (`src/**/*.cpp`, compiled by the build
//! script with the system's C++17 compiler); the Rust layer only registers
//! them and carries token streams across a C ABI.

#![forbid(unsafe_op_in_unsafe_fn)]
#![deny(missing_docs)]

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;

/// Derives a DER CHOICE decoder and encoder for an enum.
///
/// Each variant wraps one value and is one alternative of the CHOICE, told
/// apart from the others by its tag: decoding peeks at the tag of the next
/// element and decodes the variant that has it; encoding writes the value of
/// the variant present. The derive implements `tavrin::Choice`,
/// `tavrin::Decode`, `tavrin::EncodeValue` and `tavrin::Tagged`, which give
/// the type `Encode` (with `to_der`) and `from_der`, and make it usable as a
/// field of a SEQUENCE, in `Option` (an OPTIONAL CHOICE) and under an
/// EXPLICIT tag. An element that no alternative has fails with
/// `ErrorKind::TagUnexpected`. An enum with a tag of its own (below) is
/// instead a `tavrin::FixedTag` type with `DecodeValue` and `EncodeValue`,
/// which the runtime gives the same traits.
///
/// # Attributes
///
/// On the enum:
///
/// | Setting | Meaning |
/// |---|---|
/// | `tag_mode = "EXPLICIT"` or `"IMPLICIT"` | the tagging of every variant that names no mode of its own; EXPLICIT when absent |
/// | `application = "N"`, `private = "N"` or `context_specific = "N"` | the CHOICE's own tag, always EXPLICIT (ASN.1 has no IMPLICIT tag on a CHOICE): wherever the enum is used untagged, its encoding is this tag around the alternative's element |
///
/// On a variant:
///
/// | Setting | Meaning |
/// |---|---|
/// | `context_specific = "N"` | the alternative carries the context-specific tag `[N]`, 0 to 30 |
/// | `application = "N"`, `private = "N"` | the alternative carries the tag `[APPLICATION N]` or `[PRIVATE N]`, N from 0 to 4294967295; used as `context_specific` is, and at most one of the three |
/// | `tag_mode = "EXPLICIT"` or `"IMPLICIT"` | the tagging of this variant; IMPLICIT needs a tag of one of the three classes |
/// | `type = "..."` | the alternative is of an ASN.1 type: `"BIT STRING"`, `"IA5String"`, `"GeneralizedTime"`, `"OCTET STRING"`, `"PrintableString"`, `"TeletexString"`, `"VideotexString"`, `"UTCTime"`, `"UTF8String"`; the variant's type converts to and from it. Without `context_specific` the alternative has that type's universal tag |
/// | `constructed = "true"` | the tag of an IMPLICIT `context_specific` variant is constructed (its type is a SEQUENCE or SET); EXPLICIT tags always are |
///
/// A variant with neither a tag nor `type` has the tag of its type
/// (`tavrin::FixedTag`), which must then be written as a path (`u8`,
/// `Utf8StringRef<'a>`, `my::Record`), not as a reference, slice or tuple:
/// a type with a tag of its own (`#[asn1(application = "0")]` on a derived
/// SEQUENCE, or `tavrin::asn1::Implicit<APPLICATION, 5, LdapResult>`) is
/// an alternative as it stands.
///
/// An untagged variant has no tagging mode, so an enum whose `tag_mode` is
/// IMPLICIT cannot have one ("implicit tagging requires a `tag_number`").
/// A CHOICE that mixes untagged alternatives with IMPLICIT tagged ones, as
/// LDAP's `protocolOp`, SNMP's values or CMS's `CertificateChoices` do
/// (modules with IMPLICIT TAGS), leaves the enum's mode alone and writes
/// `tag_mode = "IMPLICIT"` on each tagged variant, as in the example below.
/// Every variant is a tuple variant with exactly one field; `extensible` is
/// not allowed. A CHOICE inside a CHOICE needs an EXPLICIT tag, as in ASN.1.
/// The enum may have lifetime, type and const parameters and a where clause;
/// the implementations take them all. Mistakes are compile errors at the
/// offending tokens.
///
/// # Ambiguous alternatives
///
/// The alternatives must have distinct tags, compared by class and number
/// (the constructed bit does not tell two tags apart, as in ASN.1). Two
/// alternatives with one tag are a compile error at the later one, naming
/// the earlier one: from the derive when both tags are written in the
/// attributes (`context_specific`, `type`), and while the crate builds when a
/// tag comes from a variant's type.
///
/// The derive also implements `tavrin::DecodeTags`, the union of the
/// alternatives' tags, so that a SEQUENCE holding the CHOICE in an `Option`
/// is checked as well. Not checked, and without `DecodeTags`: an enum with
/// type or const parameters, whose alternatives' types are known only where
/// it is used. Alternatives whose type names `Self` or binds lifetimes of its
/// own (`for<'x>`) are left out of the check.
///
/// ```compile_fail
/// use tavrin_derive::Choice;
///
/// // Both are INTEGERs: fails to compile at `Large`.
/// #[derive(Choice)]
/// enum Number {
///     Small(u8),
///     Large(i64),
/// }
/// ```
///
/// # Example
///
/// ```
/// use tavrin::asn1::{GeneralizedTime, UtcTime};
/// use tavrin::{Decode, Encode, ErrorKind, Tag, Tagged};
/// use tavrin_derive::{Choice, Sequence};
///
/// /// `Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }`
/// #[derive(Choice, Clone, Copy, Debug, PartialEq)]
/// enum Time {
///     #[asn1(type = "UTCTime")]
///     Utc(UtcTime),
///     #[asn1(type = "GeneralizedTime")]
///     General(GeneralizedTime),
/// }
///
/// /// `Validity ::= SEQUENCE { notBefore Time, notAfter Time }`
/// #[derive(Sequence, Debug, PartialEq)]
/// struct Validity {
///     not_before: Time,
///     not_after: Time,
/// }
///
/// /// Alternatives under context-specific tags.
/// #[derive(Choice, Debug, PartialEq)]
/// enum Contact<'a> {
///     #[asn1(context_specific = "0")]
///     Number(u32),
///     #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "IA5String")]
///     Email(&'a str),
///     #[asn1(context_specific = "2", tag_mode = "IMPLICIT", type = "IA5String")]
///     Dns(&'a str),
/// }
///
/// let not_before = Time::from_der(b"\x17\x0d910506234540Z")?;
/// assert_eq!(not_before.tag(), Tag::UtcTime);
/// let not_after = Time::from_der(b"\x18\x0f20500101000000Z")?;
/// let validity = Validity { not_before, not_after };
/// let der = validity.to_der()?;
/// assert_eq!(der[..2], [0x30, 15 + 17]);
/// assert_eq!(Validity::from_der(&der)?, validity);
///
/// // [0] EXPLICIT INTEGER 5 and [2] IMPLICIT IA5String.
/// assert_eq!(Contact::Number(5).to_der()?, [0xa0, 0x03, 0x02, 0x01, 0x05]);
/// let dns = Contact::from_der(b"\x82\x0bexample.com")?;
/// assert_eq!(dns, Contact::Dns("example.com"));
/// assert_eq!(dns.to_der()?, b"\x82\x0bexample.com");
/// // No alternative is a UTF8String.
/// let e = Contact::from_der(&[0x0c, 0x00]).unwrap_err();
/// assert_eq!(e.kind(), ErrorKind::TagUnexpected { expected: None, actual: Tag::Utf8String });
/// # Ok::<(), tavrin::Error>(())
/// ```
///
/// LDAP (RFC 4511, a module with IMPLICIT TAGS): every operation is a type
/// with an APPLICATION tag of its own, and `protocolOp` tells them apart by
/// those tags; an alternative tagged in place marks itself IMPLICIT.
///
/// ```
/// use tavrin::asn1::{Implicit, Null, OctetStringRef, APPLICATION};
/// use tavrin::{Decode, Encode, FixedTag, Tag, TagNumber};
/// use tavrin_derive::{Choice, Enumerated, Sequence};
///
/// /// `BindRequest ::= [APPLICATION 0] SEQUENCE { version INTEGER (1..127),
/// ///     name LDAPDN, authentication AuthenticationChoice }`
/// #[derive(Sequence, Debug, PartialEq)]
/// #[asn1(application = "0", tag_mode = "IMPLICIT")]
/// struct BindRequest<'a> {
///     version: u8,
///     name: OctetStringRef<'a>,
///     authentication: AuthenticationChoice<'a>,
/// }
///
/// /// `AuthenticationChoice ::= CHOICE { simple [0] OCTET STRING, ... }`
/// #[derive(Choice, Debug, PartialEq)]
/// #[asn1(tag_mode = "IMPLICIT")]
/// enum AuthenticationChoice<'a> {
///     #[asn1(context_specific = "0")]
///     Simple(OctetStringRef<'a>),
/// }
///
/// #[derive(Enumerated, Clone, Copy, Debug, PartialEq)]
/// #[repr(u8)]
/// enum ResultCode {
///     Success = 0,
///     InvalidCredentials = 49,
/// }
///
/// /// `LDAPResult ::= SEQUENCE { resultCode ENUMERATED, matchedDN LDAPDN,
/// ///     diagnosticMessage LDAPString }` (without its referral)
/// #[derive(Sequence, Debug, PartialEq)]
/// struct LdapResult<'a> {
///     result_code: ResultCode,
///     matched_dn: OctetStringRef<'a>,
///     diagnostic_message: OctetStringRef<'a>,
/// }
///
/// /// `protocolOp CHOICE { bindRequest BindRequest, bindResponse BindResponse,
/// ///     unbindRequest UnbindRequest, ... }`
/// #[derive(Choice, Debug, PartialEq)]
/// enum ProtocolOp<'a> {
///     BindRequest(BindRequest<'a>),
///     /// `BindResponse ::= [APPLICATION 1] SEQUENCE { COMPONENTS OF LDAPResult, ... }`
///     BindResponse(Implicit<APPLICATION, 1, LdapResult<'a>>),
///     /// `UnbindRequest ::= [APPLICATION 2] NULL`
///     #[asn1(application = "2", tag_mode = "IMPLICIT")]
///     UnbindRequest(Null),
/// }
///
/// /// `LDAPMessage ::= SEQUENCE { messageID MessageID, protocolOp CHOICE {...}, ... }`
/// #[derive(Sequence, Debug, PartialEq)]
/// struct LdapMessage<'a> {
///     message_id: u32,
///     protocol_op: ProtocolOp<'a>,
/// }
///
/// // A simple bind as "cn=me" with the password "pw".
/// let der = b"\x30\x13\x02\x01\x01\x60\x0e\x02\x01\x03\x04\x05cn=me\x80\x02pw";
/// let message = LdapMessage::from_der(der)?;
/// let ProtocolOp::BindRequest(bind) = &message.protocol_op else { panic!() };
/// assert_eq!((bind.version, bind.name.as_bytes()), (3, &b"cn=me"[..]));
/// assert_eq!(message.to_der()?, der);
/// assert_eq!(BindRequest::TAG, Tag::Application { constructed: true, number: TagNumber::N0 });
///
/// let unbind = LdapMessage { message_id: 2, protocol_op: ProtocolOp::UnbindRequest(Null) };
/// assert_eq!(unbind.to_der()?, [0x30, 0x05, 0x02, 0x01, 0x02, 0x42, 0x00]);
/// # Ok::<(), tavrin::Error>(())
/// ```
#[proc_macro_derive(Choice, attributes(asn1))]
pub fn derive_choice(input: TokenStream) -> TokenStream {
    run(DERIVE_CHOICE, input)
}

/// Derives a DER ENUMERATED (or INTEGER) decoder and encoder for a C-like enum.
///
/// The enum declares its integer type with `#[repr(u8)]`, `#[repr(u16)]` or
/// `#[repr(u32)]`, and every variant gives its value as an integer literal
/// (`Name = 3`, `0x10`, `1_000`, `7u8`). That value is what goes on the wire,
/// encoded as the runtime encodes the integer type: minimal two's complement,
/// with a leading zero octet when the top bit is set. The derive implements
/// `tavrin::DecodeValue`, `tavrin::EncodeValue` and `tavrin::FixedTag`, which
/// give the type `Decode` and `Encode` and make it usable as a field of other
/// types (also OPTIONAL, DEFAULT or tagged), and `TryFrom<repr>` with
/// `tavrin::Error` as its error: an integer that names no variant fails with
/// the runtime's value error for the type's tag, when decoding too. Encoding
/// copies the value out, so the enum must be `Copy`.
///
/// # Attributes
///
/// On the enum:
///
/// | Setting | Meaning |
/// |---|---|
/// | `type = "ENUMERATED"` | the ENUMERATED tag (0x0A); the default |
/// | `type = "INTEGER"` | the INTEGER tag (0x02), for named-number INTEGERs such as X.509's `Version` |
///
/// When `type` is written more than once the last one counts; other keys are
/// ignored. `#[asn1(...)]` is not allowed on variants. Exactly one `repr`
/// attribute, naming one of the three types, is required; variants must have a
/// discriminant that is a plain integer literal (no constants, no arithmetic).
/// Mistakes are compile errors at the offending tokens.
///
/// # Example
///
/// ```
/// use tavrin::{Decode, Encode, ErrorKind, Tag};
/// use tavrin_derive::{Enumerated, Sequence};
///
/// /// `CRLReason ::= ENUMERATED { unspecified (0), keyCompromise (1), ...,
/// ///     removeFromCRL (8), ... }`
/// #[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
/// #[repr(u8)]
/// enum CrlReason {
///     Unspecified = 0,
///     KeyCompromise = 1,
///     RemoveFromCrl = 8,
///     AaCompromise = 10,
/// }
///
/// /// `Version ::= INTEGER { v1(0), v2(1), v3(2) }`
/// #[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
/// #[asn1(type = "INTEGER")]
/// #[repr(u8)]
/// enum Version {
///     V1 = 0,
///     V2 = 1,
///     V3 = 2,
/// }
///
/// fn v1() -> Version {
///     Version::V1
/// }
///
/// /// `version [0] EXPLICIT Version DEFAULT v1`, then a reason.
/// #[derive(Sequence, Debug, PartialEq)]
/// struct Entry {
///     #[asn1(context_specific = "0", default = "v1")]
///     version: Version,
///     reason: CrlReason,
/// }
///
/// assert_eq!(CrlReason::RemoveFromCrl.to_der()?, [0x0a, 0x01, 0x08]);
/// assert_eq!(CrlReason::from_der(&[0x0a, 0x01, 0x01])?, CrlReason::KeyCompromise);
/// assert_eq!(Version::V3.to_der()?, [0x02, 0x01, 0x02]);
///
/// // 7 is no CRLReason, neither on the wire nor as an integer.
/// let unknown = ErrorKind::Value { tag: Tag::Enumerated };
/// assert_eq!(CrlReason::from_der(&[0x0a, 0x01, 0x07]).unwrap_err().kind(), unknown);
/// assert_eq!(CrlReason::try_from(7u8).unwrap_err().kind(), unknown);
/// assert_eq!(CrlReason::try_from(10u8)?, CrlReason::AaCompromise);
///
/// // The DEFAULT version is left out.
/// let entry = Entry { version: Version::V1, reason: CrlReason::KeyCompromise };
/// assert_eq!(entry.to_der()?, [0x30, 0x03, 0x0a, 0x01, 0x01]);
/// let entry = Entry { version: Version::V3, reason: CrlReason::KeyCompromise };
/// let der = entry.to_der()?;
/// assert_eq!(der, [0x30, 0x08, 0xa0, 0x03, 0x02, 0x01, 0x02, 0x0a, 0x01, 0x01]);
/// assert_eq!(Entry::from_der(&der)?, entry);
/// # Ok::<(), tavrin::Error>(())
/// ```
#[proc_macro_derive(Enumerated, attributes(asn1))]
pub fn derive_enumerated(input: TokenStream) -> TokenStream {
    run(DERIVE_ENUMERATED, input)
}

/// Derives a DER SEQUENCE decoder and encoder for a struct with named fields.
///
/// The fields are decoded and encoded in declaration order, each as the DER
/// element its type stands for, as changed by its `#[asn1(...)]` settings.
/// The derive implements `tavrin::DecodeValue`, `tavrin::EncodeValue` and
/// `tavrin::Sequence`, which give the type `Decode` and `Encode` (with
/// `from_der` and `to_der`) and make it usable as a field of other types, in
/// `Vec` (SEQUENCE OF), in `Option` and under tags. A struct with a tag of
/// its own (below) implements `tavrin::FixedTag` with that tag in place of
/// `tavrin::Sequence`.
///
/// # Attributes
///
/// On the struct:
///
/// | Setting | Meaning |
/// |---|---|
/// | `tag_mode = "EXPLICIT"` or `"IMPLICIT"` | the tagging of every tagged field that names no mode of its own, and of the struct's own tag; EXPLICIT when absent |
/// | `application = "N"`, `private = "N"` or `context_specific = "N"` | the struct's own tag: wherever it is used untagged, its encoding starts with this tag, which replaces the SEQUENCE tag (IMPLICIT, as in LDAP's `[APPLICATION 0] IMPLICIT SEQUENCE`) or wraps the SEQUENCE (EXPLICIT, as in Kerberos' `[APPLICATION 1] SEQUENCE`) |
///
/// On a field:
///
/// | Setting | Meaning |
/// |---|---|
/// | `context_specific = "N"` | the field carries the context-specific tag `[N]`, 0 to 30 |
/// | `application = "N"`, `private = "N"` | the field carries the tag `[APPLICATION N]` or `[PRIVATE N]`, N from 0 to 4294967295; with the same settings as `context_specific`, and at most one of the three |
/// | `tag_mode = "EXPLICIT"` or `"IMPLICIT"` | the tagging of this tagged field |
/// | `optional = "true"` | OPTIONAL: the field is an `Option` and absent when `None` |
/// | `default = "path::to_fn"` | DEFAULT: absent means the value `path::to_fn()`, and that value is not encoded; present and equal to it fails to decode with `ErrorKind::DefaultEncoded`, since DER leaves it out; the field's type must be `PartialEq` |
/// | `type = "..."` | decode and encode through an ASN.1 type: `"BIT STRING"`, `"IA5String"`, `"GeneralizedTime"`, `"OCTET STRING"`, `"PrintableString"`, `"TeletexString"`, `"VideotexString"`, `"UTCTime"`, `"UTF8String"`; the field's type converts to and from it |
/// | `extensible = "true"` | an EXPLICIT `context_specific` field that may be absent from what a peer of another version sends |
/// | `constructed = "true"` | the tag of an IMPLICIT field is constructed (its type is a SEQUENCE or SET) |
///
/// `type` and `default` cannot be combined, nor `optional` and `default`.
/// Tuple structs are not supported. Mistakes are compile errors at the
/// offending tokens.
///
/// # Field types
///
/// Without `type`, a field's Rust type decides its ASN.1 type (the full list
/// is in the runtime's `tavrin::asn1` module):
///
/// | Rust field type | ASN.1 type |
/// |---|---|
/// | `bool` | BOOLEAN |
/// | `u8` to `u128`, `i8` to `i128`, `IntegerRef<'a>` | INTEGER |
/// | `UnsignedRef<'a>`, `Unsigned` | INTEGER, non-negative, of any size (the magnitude) |
/// | `&'a [u8]`, `OctetStringRef<'a>`, `OctetString` | OCTET STRING |
/// | `&'a str`, `String`, `Utf8StringRef<'a>` | UTF8String |
/// | `PrintableStringRef<'a>`, `Ia5StringRef<'a>`, `VisibleString`, `NumericString`, `BmpString`, `UniversalString` (and their `…Ref<'a>` forms), ... | the string type of that name |
/// | `UtcTime`, `GeneralizedTime` | UTCTime, GeneralizedTime |
/// | `ObjectIdentifier`, `BitStringRef<'a>`, `Null` | OBJECT IDENTIFIER, BIT STRING, NULL |
/// | `Vec<T>` | SEQUENCE OF T |
/// | `SetOf<T>` | SET OF T |
/// | `SetOfAsRead<T>` | SET OF T in any order, kept as read |
/// | `Option<T>` | T OPTIONAL |
/// | `Box<T>` | T (for recursive types: a SEQUENCE, a CHOICE, or a runtime type) |
/// | `AnyRef<'a>` | any element, kept undecoded (also behind an IMPLICIT tag) |
/// | `Explicit<CLASS, N, T>`, `Implicit<CLASS, N, T>` | T under a tag of any class, for a type tagged at one use only |
/// | a type with one of these derives | its SEQUENCE, CHOICE or ENUMERATED |
///
/// So `Vec<u8>` is SEQUENCE OF INTEGER, not OCTET STRING: for owned octets
/// use `tavrin::asn1::OctetString`. With `type`, the field is decoded as
/// that ASN.1 type's runtime type and converted into the field's type
/// (`SystemTime` or `DateTime` for the times, `&'a str` for the character
/// strings, `&'a [u8]` for OCTET STRING).
///
/// # Ambiguous fields
///
/// The decoder tells an absent field from a present one by the next tag, so
/// an OPTIONAL or DEFAULT field (`optional`, `default`, or a field whose type
/// is written `Option<...>`) must have no tag that a field after it can have,
/// up to and including the next required field. Tags are compared by class
/// and number (the constructed bit does not tell two tags apart, as in
/// ASN.1). A clash is a compile error at the later field, naming the earlier
/// one:
///
/// - tags written in the attributes (`context_specific`, `application`,
///   `private`, `type`) are compared by the derive;
/// - a tag that comes from a field's type is compared while the crate builds,
///   through `tavrin::DecodeTags`: a `FixedTag` type has its tag (a type with
///   a tag of its own, that tag), an `Option` the tags of its inner type, a
///   derived CHOICE those of its alternatives.
///   A type that declares no tags, or that accepts any (`AnyRef`), never
///   clashes.
///
/// Not checked: the field types of a struct with type or const parameters,
/// which are known only where it is used (tags written in the attributes are
/// still compared); field types that name `Self` or bind lifetimes of their
/// own (`for<'x>`); and an `Option` behind a type alias, whose field counts as
/// required.
///
/// ```compile_fail
/// use tavrin_derive::Sequence;
///
/// fn one() -> u8 {
///     1
/// }
///
/// // `version INTEGER DEFAULT 1, serial INTEGER`: without a version, the
/// // serial number would be read as one. Fails to compile at `serial`.
/// #[derive(Sequence)]
/// struct Certificate {
///     #[asn1(default = "one")]
///     version: u8,
///     serial: u64,
/// }
/// ```
///
/// # Example
///
/// ```
/// use tavrin::asn1::ObjectIdentifier;
/// use tavrin::{Decode, Encode};
/// use tavrin_derive::Sequence;
///
/// fn not_critical() -> bool {
///     false
/// }
///
/// /// `Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
/// ///     critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }`
/// #[derive(Sequence, Debug, PartialEq)]
/// struct Extension<'a> {
///     extn_id: ObjectIdentifier,
///     #[asn1(default = "not_critical")]
///     critical: bool,
///     #[asn1(type = "OCTET STRING")]
///     extn_value: &'a [u8],
/// }
///
/// /// A structure with tagged, optional parts.
/// #[derive(Sequence, Debug, PartialEq)]
/// #[asn1(tag_mode = "IMPLICIT")]
/// struct Record<'a> {
///     #[asn1(type = "UTF8String")]
///     name: &'a str,
///     #[asn1(context_specific = "0", optional = "true")]
///     serial: Option<u32>,
///     #[asn1(context_specific = "1", tag_mode = "EXPLICIT")]
///     extension: Extension<'a>,
/// }
///
/// let ext = Extension {
///     extn_id: "2.5.29.19".parse()?,
///     critical: false,
///     extn_value: &[0x30, 0x00],
/// };
/// let der = ext.to_der()?;
/// // `critical` has its default value, so it is left out.
/// assert_eq!(der, [0x30, 0x09, 0x06, 0x03, 0x55, 0x1d, 0x13, 0x04, 0x02, 0x30, 0x00]);
/// assert_eq!(Extension::from_der(&der)?, ext);
///
/// let record = Record { name: "tavrin", serial: Some(7), extension: ext };
/// let der = record.to_der()?;
/// assert_eq!(&der[..10], [0x30, 0x18, 0x0c, 0x06, b't', b'a', b'v', b'r', b'i', b'n']);
/// assert_eq!(&der[10..13], [0x80, 0x01, 0x07]); // [0] IMPLICIT INTEGER
/// assert_eq!(&der[13..15], [0xa1, 0x0b]); // [1] EXPLICIT, constructed
/// assert_eq!(Record::from_der(&der)?, record);
/// # Ok::<(), tavrin::Error>(())
/// ```
///
/// Kerberos (RFC 4120, a module with EXPLICIT TAGS): a Ticket is an
/// `[APPLICATION 1]` SEQUENCE, EXPLICIT; a KDC-REQ is tagged where it is
/// used (`AS-REQ ::= [APPLICATION 10] KDC-REQ`, `TGS-REQ ::= [APPLICATION 12]
/// KDC-REQ`), which `tavrin::asn1::Explicit` writes for one derived type. An
/// SNMP field (RFC 1155): `Counter ::= [APPLICATION 1] IMPLICIT INTEGER`.
///
/// ```
/// use tavrin::asn1::{Explicit, Implicit, ObjectIdentifier, OctetStringRef, APPLICATION, UNIVERSAL};
/// use tavrin::{Decode, Encode, FixedTag, Tag, TagNumber};
/// use tavrin_derive::Sequence;
///
/// /// `KerberosString ::= GeneralString` (universal 27), as its octets.
/// type KerberosString<'a> = Implicit<UNIVERSAL, 27, OctetStringRef<'a>>;
///
/// /// `Ticket ::= [APPLICATION 1] SEQUENCE { tkt-vno [0] INTEGER (5),
/// ///     realm [1] Realm, sname [2] PrincipalName, enc-part [3] EncryptedData }`
/// #[derive(Sequence, Debug, PartialEq)]
/// #[asn1(application = "1")]
/// struct Ticket<'a> {
///     #[asn1(context_specific = "0")]
///     tkt_vno: u8,
///     #[asn1(context_specific = "1")]
///     realm: KerberosString<'a>,
///     #[asn1(context_specific = "2")]
///     sname: PrincipalName<'a>,
///     #[asn1(context_specific = "3")]
///     enc_part: EncryptedData<'a>,
/// }
///
/// #[derive(Sequence, Debug, PartialEq)]
/// struct PrincipalName<'a> {
///     #[asn1(context_specific = "0")]
///     name_type: i32,
///     #[asn1(context_specific = "1")]
///     name_string: Vec<KerberosString<'a>>,
/// }
///
/// #[derive(Sequence, Debug, PartialEq)]
/// struct EncryptedData<'a> {
///     #[asn1(context_specific = "0")]
///     etype: i32,
///     #[asn1(context_specific = "1", optional = "true")]
///     kvno: Option<u32>,
///     #[asn1(context_specific = "2")]
///     cipher: OctetStringRef<'a>,
/// }
///
/// /// `KDC-REQ ::= SEQUENCE { pvno [1] INTEGER (5), msg-type [2] INTEGER, ... }`
/// #[derive(Sequence, Debug, PartialEq)]
/// struct KdcReq {
///     #[asn1(context_specific = "1")]
///     pvno: u8,
///     #[asn1(context_specific = "2")]
///     msg_type: u8,
/// }
///
/// type AsReq = Explicit<APPLICATION, 10, KdcReq>;
/// type TgsReq = Explicit<APPLICATION, 12, KdcReq>;
///
/// /// A VarBind whose value is a Counter.
/// #[derive(Sequence, Debug, PartialEq)]
/// struct InOctets {
///     name: ObjectIdentifier,
///     #[asn1(application = "1", tag_mode = "IMPLICIT")]
///     counter: u32,
/// }
///
/// let text = |s: &'static str| Implicit(OctetStringRef::new(s.as_bytes()).unwrap());
/// let ticket = Ticket {
///     tkt_vno: 5,
///     realm: text("EX.ORG"),
///     sname: PrincipalName { name_type: 2, name_string: vec![text("krbtgt")] },
///     enc_part: EncryptedData { etype: 18, kvno: None, cipher: OctetStringRef::new(&[0xc1, 0x9e])? },
/// };
/// let der = ticket.to_der()?;
/// // [APPLICATION 1], constructed, around the SEQUENCE; then [0] EXPLICIT INTEGER 5.
/// assert_eq!(der[..9], [0x61, 0x35, 0x30, 0x33, 0xa0, 0x03, 0x02, 0x01, 0x05]);
/// assert_eq!(Ticket::from_der(&der)?, ticket);
/// assert_eq!(Ticket::TAG, Tag::Application { constructed: true, number: TagNumber::N1 });
///
/// let request = AsReq::from_der(&[0x6a, 0x0c, 0x30, 0x0a, 0xa1, 0x03, 0x02, 0x01, 0x05, 0xa2, 0x03, 0x02, 0x01, 0x0a])?;
/// assert_eq!(request.0, KdcReq { pvno: 5, msg_type: 10 });
/// assert!(TgsReq::from_der(&request.to_der()?).is_err()); // [APPLICATION 10] is no TGS-REQ
///
/// let counter = InOctets { name: "1.3.6.1.2.1.2.2.1.10.1".parse()?, counter: 300 };
/// let der = counter.to_der()?;
/// assert_eq!(der[der.len() - 4..], [0x41, 0x02, 0x01, 0x2c]); // [APPLICATION 1] IMPLICIT 300
/// assert_eq!(InOctets::from_der(&der)?, counter);
/// # Ok::<(), tavrin::Error>(())
/// ```
#[proc_macro_derive(Sequence, attributes(asn1))]
pub fn derive_sequence(input: TokenStream) -> TokenStream {
    run(DERIVE_SEQUENCE, input)
}

/// Derives the DER value ordering (`tavrin::ValueOrd`) for a struct or enum.
///
/// A struct compares field by field in declaration order, each field by its
/// DER encoding (`tavrin::DerOrd`); the first field that differs decides, and
/// equal fields all the way through make the values equal. That is the order
/// of the struct's content octets, which agrees with the order of the whole
/// encodings (the order of a SET OF) whenever both encodings have the same
/// length. An enum (a CHOICE) compares two values of one variant by the
/// inner values' own `value_cmp`, and values of different variants by their
/// encodings, so their tags decide; the enum must therefore be encodable, as
/// every `Choice` is, and each variant must wrap exactly one value.
///
/// The implementation names the item's first lifetime parameter; an item
/// with other generic parameters gets all of them, with their bounds and its
/// where clause.
///
/// # Attributes
///
/// The `#[asn1(...)]` settings are those of the `Sequence` and `Choice`
/// derives, so that one item can derive both. Only one of them changes the
/// ordering:
///
/// | Setting | Meaning |
/// |---|---|
/// | `type = "..."` on a struct field | the field is compared as the ASN.1 type it is encoded as (`"UTF8String"`, `"OCTET STRING"`, `"UTCTime"`, ...), converted from a borrow (so `String` and `Vec<u8>` work as `&str` and `&[u8]` do); with `optional = "true"` an absent value sorts first; a value that does not convert is an error of the comparison |
///
/// `tag_mode` on the item and `context_specific`, `tag_mode`, `optional`,
/// `default`, `extensible` and `constructed` on fields and variants are
/// checked as for the other derives but leave the comparison unchanged, as
/// does `type` on a variant. Unions and tuple structs are not supported.
/// Mistakes are compile errors at the offending tokens.
///
/// # Example
///
/// ```
/// use core::cmp::Ordering;
///
/// use tavrin::asn1::SetOf;
/// use tavrin::{Decode, Encode, ValueOrd};
/// use tavrin_derive::{Sequence, ValueOrd};
///
/// /// `AttributeTypeAndValue ::= SEQUENCE { type INTEGER, value UTF8String }`
/// #[derive(Sequence, ValueOrd, Debug, PartialEq)]
/// struct Attribute<'a> {
///     kind: u8,
///     #[asn1(type = "UTF8String")]
///     value: &'a str,
/// }
///
/// let cn = Attribute { kind: 3, value: "tavrin" };
/// let o = Attribute { kind: 10, value: "tavrin" };
/// assert_eq!(cn.value_cmp(&o)?, Ordering::Less);
/// assert_eq!(o.value_cmp(&Attribute { kind: 10, value: "tavrim" })?, Ordering::Greater);
///
/// // A SET OF keeps its elements in DER order, and decoding checks it.
/// let set = SetOf::new(vec![o, cn])?;
/// assert_eq!(set.as_slice()[0].kind, 3);
/// let der = set.to_der()?;
/// assert_eq!(SetOf::<Attribute<'_>>::from_der(&der)?, set);
/// # Ok::<(), tavrin::Error>(())
/// ```
#[proc_macro_derive(ValueOrd, attributes(asn1))]
pub fn derive_value_ord(input: TokenStream) -> TokenStream {
    run(DERIVE_VALUE_ORD, input)
}

// ---------------------------------------------------------------------------
// The C ABI of src/abi.h. Keep in sync with it.

const TVR_IDENT: u8 = 0;
const TVR_PUNCT: u8 = 1;
const TVR_LITERAL: u8 = 2;
const TVR_OPEN: u8 = 3;
const TVR_CLOSE: u8 = 4;
const TVR_TEXT: u8 = 5;

const TVR_PAREN: u8 = 0;
const TVR_BRACKET: u8 = 1;
const TVR_BRACE: u8 = 2;
const TVR_NONE: u8 = 3;

const DERIVE_CHOICE: u32 = 0;
const DERIVE_ENUMERATED: u32 = 1;
const DERIVE_SEQUENCE: u32 = 2;
const DERIVE_VALUE_ORD: u32 = 3;
const TVR_TEXT_RUNS: u32 = 0x100;

#[repr(C)]
#[derive(Clone, Copy)]
struct TvrToken {
    kind: u8,
    flag: u8,
    span: u32,
    text: *const u8,
    len: usize,
}

#[repr(C)]
struct TvrOutput {
    tokens: *const TvrToken,
    len: usize,
    message: *const u8,
    message_len: usize,
    owner: *mut c_void,
}

extern "C" {
    fn tvr_derive(derive: u32, input: *const TvrToken, len: usize, out: *mut TvrOutput) -> i32;
    fn tvr_output_free(out: *mut TvrOutput);
}

/// Owns the core's output and releases it on every path, panics included.
struct Output(TvrOutput);

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: `self.0` was filled by `tvr_derive` (or is all null, which
        // the core accepts) and is freed exactly once, here.
        unsafe { tvr_output_free(&mut self.0) }
    }
}

impl Output {
    fn tokens(&self) -> &[TvrToken] {
        if self.0.tokens.is_null() || self.0.len == 0 {
            return &[];
        }
        // SAFETY: the core hands out `len` initialised tokens at `tokens`,
        // alive until `tvr_output_free`, which only runs when `self` drops.
        unsafe { std::slice::from_raw_parts(self.0.tokens, self.0.len) }
    }

    fn message(&self) -> String {
        // SAFETY: as for `tokens`; a message is `message_len` bytes.
        let bytes = unsafe { bytes(self.0.message, self.0.message_len) };
        String::from_utf8_lossy(bytes).into_owned()
    }
}

/// # Safety
/// `ptr` must point to `len` readable bytes that outlive the returned slice,
/// or `len` must be 0.
unsafe fn bytes<'a>(ptr: *const u8, len: usize) -> &'a [u8] {
    if ptr.is_null() || len == 0 {
        &[]
    } else {
        // SAFETY: guaranteed by the caller.
        unsafe { std::slice::from_raw_parts(ptr, len) }
    }
}

// ---------------------------------------------------------------------------
// The bridge.
//
// Its larger steps are `#[inline(never)]`: each runs once or a few times per
// derive, and inlined into `run` at the optimization level of the user's
// profile (often 3) they cost this crate's compile more than they save.

fn run(derive: u32, input: TokenStream) -> TokenStream {
    let flat = Flat::new(input);
    let tokens = flat.abi_tokens();
    let mut out = Output(TvrOutput {
        tokens: std::ptr::null(),
        len: 0,
        message: std::ptr::null(),
        message_len: 0,
        owner: std::ptr::null_mut(),
    });
    // SAFETY: `tokens` and the text they point into (`flat.text`) stay alive
    // and unchanged until `out` is dropped, after the output has been read:
    // output tokens may point into the input's text.
    let status = unsafe { tvr_derive(derive | TVR_TEXT_RUNS, tokens.as_ptr(), tokens.len(), &mut out.0) };
    if status != 0 {
        // The core's message names itself ("tavrin_derive: internal error: ...").
        let message = out.message();
        if message.is_empty() {
            panic!("tavrin_derive: internal error (status {status})");
        }
        panic!("{message}");
    }
    rebuild(out.tokens(), &flat)
}

/// The input stream, flattened: token records, one text buffer they point
/// into, the span table (id 0 is the call site), and the input's literals by
/// span id, which output literals copied from the input reuse.
struct Flat {
    records: Vec<Record>,
    text: String,
    spans: Vec<Span>,
    literals: Vec<(u32, Literal)>,
}

struct Record {
    kind: u8,
    flag: u8,
    span: u32,
    start: usize,
    len: usize,
}

impl Flat {
    /// Walks the stream with an explicit stack, so that deep nesting cannot
    /// overflow the thread's stack.
    #[inline(never)]
    fn new(input: TokenStream) -> Flat {
        use std::fmt::Write;
        let mut flat =
            Flat { records: Vec::new(), text: String::new(), spans: vec![Span::call_site()], literals: Vec::new() };
        let mut stack = vec![(input.into_iter(), None::<(u8, Span)>)];
        while let Some((iter, _)) = stack.last_mut() {
            let Some(tree) = iter.next() else {
                if let Some((_, Some((delim, close)))) = stack.pop() {
                    flat.push(TVR_CLOSE, delim, close, 0);
                }
                continue;
            };
            let start = flat.text.len();
            match tree {
                TokenTree::Ident(ident) => {
                    let _ = write!(flat.text, "{ident}");
                    flat.push(TVR_IDENT, 0, ident.span(), start);
                }
                TokenTree::Punct(punct) => {
                    let joint = (punct.spacing() == Spacing::Joint) as u8;
                    flat.text.push(punct.as_char());
                    flat.push(TVR_PUNCT, joint, punct.span(), start);
                }
                TokenTree::Literal(lit) => {
                    let _ = write!(flat.text, "{lit}");
                    let id = flat.push(TVR_LITERAL, 0, lit.span(), start);
                    flat.literals.push((id, lit));
                }
                TokenTree::Group(group) => {
                    let delim = match group.delimiter() {
                        Delimiter::Parenthesis => TVR_PAREN,
                        Delimiter::Bracket => TVR_BRACKET,
                        Delimiter::Brace => TVR_BRACE,
                        Delimiter::None => TVR_NONE,
                    };
                    flat.push(TVR_OPEN, delim, group.span(), start);
                    stack.push((group.stream().into_iter(), Some((delim, group.span_close()))));
                }
            }
        }
        flat
    }

    /// Records a token whose text is `self.text[start..]`; returns its span id.
    fn push(&mut self, kind: u8, flag: u8, span: Span, start: usize) -> u32 {
        let id = u32::try_from(self.spans.len()).expect("tavrin_derive: input too large");
        self.spans.push(span);
        self.records.push(Record { kind, flag, span: id, start, len: self.text.len() - start });
        id
    }

    /// The records as ABI tokens, pointing into `self.text`.
    fn abi_tokens(&self) -> Vec<TvrToken> {
        let base = self.text.as_ptr();
        self.records
            .iter()
            .map(|r| TvrToken {
                kind: r.kind,
                flag: r.flag,
                span: r.span,
                text: if r.len == 0 { std::ptr::null() } else { base.wrapping_add(r.start) },
                len: r.len,
            })
            .collect()
    }

    /// The input literal with span id `id` when its text is `text`.
    fn literal(&self, id: u32, text: &str) -> Option<Literal> {
        let i = self.literals.binary_search_by_key(&id, |(k, _)| *k).ok()?;
        let r = &self.records[id as usize - 1];
        (&self.text[r.start..r.start + r.len] == text).then(|| self.literals[i].1.clone())
    }
}

/// The text of output token `t`.
fn text_of(t: &TvrToken) -> &str {
    // SAFETY: the core's output tokens point at `len` bytes of text that live
    // until the output is freed, which is after every use of the tokens.
    let raw = unsafe { bytes(t.text, t.len) };
    std::str::from_utf8(raw).unwrap_or_else(|_| panic!("tavrin_derive: internal error: token text is not UTF-8"))
}

/// One group being rebuilt: its delimiter and span, and where its trees and
/// streams start on the stacks that all groups being rebuilt share.
struct Frame {
    delim: u8,
    span: Span,
    trees: usize,
    parts: usize,
}

/// The trees and streams of the groups being rebuilt, innermost last. A
/// group's content is its streams (`parts`), then its trees made since the
/// last of them.
struct Stacks {
    trees: Vec<TokenTree>,
    parts: Vec<TokenStream>,
}

impl Stacks {
    fn flush_trees(&mut self, frame: &Frame) {
        if self.trees.len() > frame.trees {
            self.parts.push(self.trees.drain(frame.trees..).collect());
        }
    }

    /// Adds `stream` to `frame`, after the trees so far.
    fn push_stream(&mut self, frame: &Frame, stream: TokenStream) {
        self.flush_trees(frame);
        self.parts.push(stream);
    }

    /// The content of `frame`, taken off the stacks.
    fn finish(&mut self, frame: &Frame) -> TokenStream {
        if self.parts.len() == frame.parts {
            return self.trees.drain(frame.trees..).collect();
        }
        self.flush_trees(frame);
        if self.parts.len() == frame.parts + 1 {
            return self.parts.pop().unwrap();
        }
        self.parts.drain(frame.parts..).collect()
    }
}

/// The streams of the output's runs (TVR_TEXT), lexed by the compiler in a
/// single call rather than one call per run (each call makes the compiler a
/// new source file): every distinct text in parentheses, one group after the
/// other. The parentheses change no token of a run: a run is balanced, and
/// its last token is followed by a space, which spaces it as the end of its
/// own text would.
/// Returns the groups and, for each run in order, the index of its group.
#[inline(never)]
fn lex_runs(tokens: &[TvrToken]) -> (Vec<Group>, Vec<usize>) {
    let mut source = String::new();
    let mut group_of = Vec::new();
    // By the number the core gave a text that several runs have: its group + 1.
    let mut shared: Vec<usize> = Vec::new();
    let mut groups = 0;
    for token in tokens.iter().filter(|t| t.kind == TVR_TEXT) {
        let slot = token.flag as usize;
        if let Some(&g) = shared.get(slot).filter(|&&g| g != 0) {
            group_of.push(g - 1);
            continue;
        }
        source.push('(');
        source.push_str(text_of(token));
        source.push_str(" )");
        if slot != 0 {
            if shared.len() <= slot {
                shared.resize(slot + 1, 0);
            }
            shared[slot] = groups + 1;
        }
        group_of.push(groups);
        groups += 1;
    }
    if groups == 0 {
        return (Vec::new(), group_of);
    }
    let stream = source
        .parse::<TokenStream>()
        .unwrap_or_else(|_| panic!("tavrin_derive: internal error: output does not lex: {source}"));
    let lexed: Vec<Group> = stream
        .into_iter()
        .map(|tree| match tree {
            TokenTree::Group(group) => group,
            _ => panic!("tavrin_derive: internal error: output text lexes to more than its runs: {source}"),
        })
        .collect();
    if lexed.len() != groups {
        panic!("tavrin_derive: internal error: output text lexes to more than its runs: {source}");
    }
    (lexed, group_of)
}

fn delimiter(flag: u8) -> Delimiter {
    match flag {
        TVR_PAREN => Delimiter::Parenthesis,
        TVR_BRACKET => Delimiter::Bracket,
        TVR_BRACE => Delimiter::Brace,
        TVR_NONE => Delimiter::None,
        other => panic!("tavrin_derive: internal error: unknown delimiter {other}"),
    }
}

/// Rebuilds a token stream from the core's flat output, iteratively. Every
/// token gets the span its id names; a group the span of its OPEN token.
/// Runs of call-site tokens come as text (TVR_TEXT), which the compiler lexes
/// (see `lex_runs`) instead of taking them one token at a time.
#[inline(never)]
fn rebuild(tokens: &[TvrToken], flat: &Flat) -> TokenStream {
    let spans = &flat.spans;
    let span_of = |id: u32| -> Span {
        *spans
            .get(id as usize)
            .unwrap_or_else(|| panic!("tavrin_derive: internal error: span id {id} out of range"))
    };
    let (lexed, group_of) = lex_runs(tokens);
    let mut runs = group_of.iter();
    let mut stacks = Stacks { trees: Vec::with_capacity(64), parts: Vec::new() };
    let mut frames = vec![Frame { delim: u8::MAX, span: Span::call_site(), trees: 0, parts: 0 }];
    for token in tokens {
        if token.kind == TVR_TEXT {
            let run = lexed[*runs.next().unwrap()].stream();
            stacks.push_stream(frames.last().unwrap(), run);
            continue;
        }
        let span = span_of(token.span);
        let tree = match token.kind {
            TVR_IDENT => {
                let text = text_of(token);
                match ident(text, span) {
                    Some(ident) => TokenTree::Ident(ident),
                    None => return compile_error(&format!("`{text}` is not a valid identifier"), span),
                }
            }
            TVR_PUNCT => {
                let text = text_of(token);
                let mut chars = text.chars();
                let (Some(c), None) = (chars.next(), chars.next()) else {
                    panic!("tavrin_derive: internal error: punctuation {text:?} is not one character");
                };
                let spacing = if token.flag != 0 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            TVR_LITERAL => {
                let text = text_of(token);
                match flat.literal(token.span, text) {
                    Some(lit) => stacks.trees.push(TokenTree::Literal(lit)),
                    None => push_literal(&mut stacks.trees, text, span),
                }
                continue;
            }
            TVR_OPEN => {
                delimiter(token.flag);
                frames.push(Frame { delim: token.flag, span, trees: stacks.trees.len(), parts: stacks.parts.len() });
                continue;
            }
            TVR_CLOSE => {
                if frames.len() < 2 {
                    panic!("tavrin_derive: internal error: unbalanced output (close without open)");
                }
                let frame = frames.pop().unwrap();
                if frame.delim != token.flag {
                    panic!("tavrin_derive: internal error: mismatched group delimiters in output");
                }
                let mut group = Group::new(delimiter(frame.delim), stacks.finish(&frame));
                group.set_span(frame.span);
                TokenTree::Group(group)
            }
            other => panic!("tavrin_derive: internal error: unknown token kind {other}"),
        };
        stacks.trees.push(tree);
    }
    if frames.len() != 1 {
        panic!("tavrin_derive: internal error: unbalanced output (unclosed group)");
    }
    stacks.finish(&frames[0])
}

/// An identifier as the core wrote it, or nothing when the compiler refuses
/// it. The core copies names unchecked, from the input (which the compiler
/// checked) and from strings such as a `default` path (which nobody did);
/// the compiler's check is `Ident::new`, which panics, so its panic is
/// caught here and becomes a compile error at the name.
#[inline(never)]
fn ident(text: &str, span: Span) -> Option<Ident> {
    let make = || match text.strip_prefix("r#") {
        Some(name) => Ident::new_raw(name, span),
        None => Ident::new(text, span),
    };
    std::panic::catch_unwind(make).ok()
}

/// `::core::compile_error! { "message" }` at `span`, the whole output.
#[inline(never)]
fn compile_error(message: &str, span: Span) -> TokenStream {
    let mut colon = Punct::new(':', Spacing::Joint);
    colon.set_span(span);
    let mut colon2 = Punct::new(':', Spacing::Alone);
    colon2.set_span(span);
    let mut bang = Punct::new('!', Spacing::Alone);
    bang.set_span(span);
    let mut literal = Literal::string(message);
    literal.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    body.set_span(span);
    [
        TokenTree::Punct(colon.clone()),
        TokenTree::Punct(colon2.clone()),
        TokenTree::Ident(Ident::new("core", span)),
        TokenTree::Punct(colon),
        TokenTree::Punct(colon2),
        TokenTree::Ident(Ident::new("compile_error", span)),
        TokenTree::Punct(bang),
        TokenTree::Group(body),
    ]
    .into_iter()
    .collect()
}

/// A literal as the core wrote it. A negative number that the compiler will
/// not take as one literal becomes a `-` and the literal.
#[inline(never)]
fn push_literal(out: &mut Vec<TokenTree>, text: &str, span: Span) {
    let parse = |text: &str| {
        text.parse::<Literal>().ok().map(|mut lit| {
            lit.set_span(span);
            TokenTree::Literal(lit)
        })
    };
    if let Some(lit) = parse(text) {
        out.push(lit);
        return;
    }
    if let Some(lit) = text.strip_prefix('-').and_then(parse) {
        let mut minus = Punct::new('-', Spacing::Alone);
        minus.set_span(span);
        out.push(TokenTree::Punct(minus));
        out.push(lit);
        return;
    }
    panic!("tavrin_derive: internal error: invalid literal {text:?} in output");
}
