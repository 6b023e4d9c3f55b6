//! libFuzzer entry over the runtime: the first byte picks a type, the rest is
//! DER. Whatever decodes must re-encode to exactly the bytes it came from
//! (DER has one encoding per value), and nothing may panic.
#![no_main]

use tavrin::asn1::{
    AnyRef, BitStringRef, ContextSpecific, DateTime, Explicit, Implicit, APPLICATION, CONTEXT_SPECIFIC, GeneralizedTime, Ia5StringRef, IntegerRef, Null,
    ObjectIdentifier, OctetStringRef, PrintableStringRef, SetOf, TeletexStringRef, UtcTime, Utf8StringRef,
    VideotexStringRef,
};
use std::sync::atomic::{AtomicU64, AtomicUsize, Ordering};
use std::sync::Once;
use std::time::Instant;

use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Enumerated, Sequence, ValueOrd};

#[derive(Sequence)]
struct Certificate<'a> {
    tbs_certificate: TbsCertificate<'a>,
    signature_algorithm: AlgorithmIdentifier<'a>,
    signature: BitStringRef<'a>,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(type = "INTEGER")]
#[repr(u8)]
enum Version {
    V1 = 0,
    V2 = 1,
    V3 = 2,
}

fn v1() -> Version {
    Version::V1
}

fn not_critical() -> bool {
    false
}

#[derive(Sequence)]
struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    version: Version,
    serial_number: IntegerRef<'a>,
    signature: AlgorithmIdentifier<'a>,
    issuer: Name<'a>,
    validity: Validity,
    subject: Name<'a>,
    subject_public_key_info: SubjectPublicKeyInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    issuer_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")]
    subject_unique_id: Option<BitStringRef<'a>>,
    #[asn1(context_specific = "3", optional = "true")]
    extensions: Option<Vec<Extension<'a>>>,
}

type Name<'a> = Vec<SetOf<AttributeTypeAndValue<'a>>>;

#[derive(Sequence, ValueOrd)]
struct AttributeTypeAndValue<'a> {
    oid: ObjectIdentifier,
    value: AnyRef<'a>,
}

#[derive(Sequence, ValueOrd)]
struct AlgorithmIdentifier<'a> {
    algorithm: ObjectIdentifier,
    parameters: Option<AnyRef<'a>>,
}

#[derive(Sequence)]
struct Validity {
    not_before: Time,
    not_after: Time,
}

#[derive(Choice, Clone, Copy)]
enum Time {
    #[asn1(type = "UTCTime")]
    Utc(DateTime),
    #[asn1(type = "GeneralizedTime")]
    General(DateTime),
}

#[derive(Sequence)]
struct SubjectPublicKeyInfo<'a> {
    algorithm: AlgorithmIdentifier<'a>,
    subject_public_key: BitStringRef<'a>,
}

#[derive(Sequence)]
struct Extension<'a> {
    extn_id: ObjectIdentifier,
    #[asn1(default = "not_critical")]
    critical: bool,
    #[asn1(type = "OCTET STRING")]
    extn_value: &'a [u8],
}

/// `GeneralName`-like alternatives under IMPLICIT and EXPLICIT tags.
#[derive(Choice)]
enum GeneralName<'a> {
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "IA5String")]
    Email(&'a str),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", type = "IA5String")]
    Dns(&'a str),
    #[asn1(context_specific = "4", tag_mode = "EXPLICIT")]
    Directory(Name<'a>),
    #[asn1(context_specific = "7", tag_mode = "IMPLICIT", type = "OCTET STRING")]
    Ip(&'a [u8]),
    #[asn1(context_specific = "8", tag_mode = "IMPLICIT")]
    Oid(ObjectIdentifier),
}

#[derive(Enumerated, Clone, Copy)]
#[repr(u32)]
enum Reason {
    Unspecified = 0,
    KeyCompromise = 1,
    Removed = 8,
    Big = 0x8000_0000,
}

/// Every field form but DEFAULT: IMPLICIT and EXPLICIT tags, OPTIONAL,
/// extensible, constructed, typed strings and times.
#[derive(Sequence)]
#[asn1(tag_mode = "IMPLICIT")]
struct Forms<'a> {
    #[asn1(type = "UTF8String")]
    name: &'a str,
    #[asn1(context_specific = "0", optional = "true")]
    serial: Option<u32>,
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT", extensible = "true", optional = "true")]
    names: Option<Vec<GeneralName<'a>>>,
    #[asn1(context_specific = "2", optional = "true")]
    flag: Option<bool>,
    #[asn1(type = "PrintableString", optional = "true")]
    printable: Option<&'a str>,
    #[asn1(type = "GeneralizedTime", optional = "true")]
    at: Option<DateTime>,
    reason: Option<Reason>,
    #[asn1(context_specific = "3", constructed = "true", optional = "true")]
    algorithm: Option<AlgorithmIdentifier<'a>>,
    rest: Vec<AnyRef<'a>>,
}

/// Tags of the other classes and of multi-octet numbers, on fields, on
/// alternatives and on the types themselves.
#[derive(Sequence)]
#[asn1(application = "1")]
struct Ticket<'a> {
    #[asn1(application = "0", optional = "true")]
    explicit: Option<u8>,
    #[asn1(private = "300", tag_mode = "IMPLICIT", optional = "true")]
    implicit: Option<OctetStringRef<'a>>,
    #[asn1(application = "2", tag_mode = "IMPLICIT", default = "not_critical")]
    flag: bool,
    op: Op<'a>,
    bind: Option<Bind<'a>>,
}

#[derive(Sequence)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
struct Bind<'a> {
    name: OctetStringRef<'a>,
    #[asn1(context_specific = "0", constructed = "true", optional = "true")]
    all: Option<Vec<Bind<'a>>>,
}

#[derive(Choice)]
#[asn1(private = "5")]
enum Op<'a> {
    Bind(Bind<'a>),
    #[asn1(application = "4294967295", tag_mode = "IMPLICIT")]
    Large(u32),
    Wrapped(Implicit<APPLICATION, 31, OctetStringRef<'a>>),
    Other(Explicit<CONTEXT_SPECIFIC, 128, AnyRef<'a>>),
}

/// Decodes `der` as `T`; if that succeeds, the encoding must be `der` again.
fn round_trip<'a, T: Decode<'a> + Encode>(der: &'a [u8]) {
    if let Ok(value) = T::from_der(der) {
        match value.to_der() {
            Ok(again) => assert!(again == der, "re-encoding differs:\n in  {der:02x?}\n out {again:02x?}"),
            Err(e) => panic!("decoded value does not encode: {e:?} for {der:02x?}"),
        }
    }
}

fn one(data: &[u8]) {
    let Some((&which, der)) = data.split_first() else { return };
    match which % 28 {
        0 => round_trip::<Certificate<'_>>(der),
        1 => round_trip::<TbsCertificate<'_>>(der),
        2 => round_trip::<Name<'_>>(der),
        3 => round_trip::<Validity>(der),
        4 => round_trip::<Extension<'_>>(der),
        5 => round_trip::<Vec<GeneralName<'_>>>(der),
        6 => round_trip::<Forms<'_>>(der),
        7 => round_trip::<Reason>(der),
        8 => round_trip::<Version>(der),
        9 => round_trip::<bool>(der),
        10 => round_trip::<i64>(der),
        11 => round_trip::<u128>(der),
        12 => round_trip::<IntegerRef<'_>>(der),
        13 => round_trip::<BitStringRef<'_>>(der),
        14 => round_trip::<ObjectIdentifier>(der),
        15 => round_trip::<Utf8StringRef<'_>>(der),
        16 => round_trip::<PrintableStringRef<'_>>(der),
        17 => round_trip::<Ia5StringRef<'_>>(der),
        18 => round_trip::<TeletexStringRef<'_>>(der),
        19 => round_trip::<VideotexStringRef<'_>>(der),
        20 => round_trip::<OctetStringRef<'_>>(der),
        21 => round_trip::<UtcTime>(der),
        22 => round_trip::<GeneralizedTime>(der),
        23 => round_trip::<Null>(der),
        24 => round_trip::<SetOf<AnyRef<'_>>>(der),
        25 => round_trip::<Ticket<'_>>(der),
        26 => round_trip::<Vec<Op<'_>>>(der),
        _ => round_trip::<Option<ContextSpecific<Vec<AnyRef<'_>>>>>(der),
    }
    // A text form of an OID that parses must print back the same way.
    if let Ok(text) = std::str::from_utf8(der) {
        if let Ok(oid) = text.parse::<ObjectIdentifier>() {
            let printed = oid.to_string();
            assert!(printed.parse::<ObjectIdentifier>().ok() == Some(oid), "{text:?} printed as {printed:?}");
        }
    }
}

/// The slowest input so far, in nanoseconds, reported when the run ends.
static SLOWEST_NS: AtomicU64 = AtomicU64::new(0);
static SLOWEST_LEN: AtomicUsize = AtomicUsize::new(0);
static REGISTER: Once = Once::new();

extern "C" {
    fn atexit(callback: extern "C" fn()) -> i32;
}

extern "C" fn report_slowest() {
    let ns = SLOWEST_NS.load(Ordering::Relaxed);
    eprintln!("slowest input: {:.3} ms ({} bytes)", ns as f64 / 1e6, SLOWEST_LEN.load(Ordering::Relaxed));
}

/// # Safety
/// libFuzzer passes `size` readable bytes at `data`.
#[no_mangle]
pub unsafe extern "C" fn LLVMFuzzerTestOneInput(data: *const u8, size: usize) -> i32 {
    let bytes = if size == 0 { &[][..] } else { unsafe { std::slice::from_raw_parts(data, size) } };
    REGISTER.call_once(|| {
        // SAFETY: registers a plain function that only reads atomics.
        unsafe { atexit(report_slowest) };
    });
    let start = Instant::now();
    one(bytes);
    let ns = start.elapsed().as_nanos() as u64;
    if ns > SLOWEST_NS.load(Ordering::Relaxed) {
        SLOWEST_NS.store(ns, Ordering::Relaxed);
        SLOWEST_LEN.store(size, Ordering::Relaxed);
    }
    0
}
