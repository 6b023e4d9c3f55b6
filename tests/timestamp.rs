//! A time-stamp token (RFC 3161) as derived types: its TSTInfo carries a
//! GeneralizedTime with a fraction of a second, an Accuracy of IMPLICIT
//! OPTIONAL fields, a DEFAULT BOOLEAN, and undecoded EXPLICIT and IMPLICIT
//! OPTIONAL elements. Checked on a token that `openssl ts -reply` (OpenSSL
//! 3.0, `clock_precision_digits = 6`) wrote, and on one it writes afresh.

use std::process::Command;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use tavrin::asn1::{AnyRef, DateTime, GeneralizedTime, IntegerRef, ObjectIdentifier, OctetStringRef, SetOf};
use tavrin::{Decode, Encode, ErrorKind, Tag};
use tavrin_derive::Sequence;

mod common;
use common::{hex, rejects, roundtrip};

#[derive(Sequence, Debug, PartialEq)]
struct ContentInfo<'a> {
    content_type: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    content: AnyRef<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
struct SignedData<'a> {
    version: u8,
    digest_algorithms: SetOf<AnyRef<'a>>,
    encap_content_info: EncapsulatedContentInfo<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    certificates: Option<AnyRef<'a>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    crls: Option<AnyRef<'a>>,
    signer_infos: SetOf<AnyRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct EncapsulatedContentInfo<'a> {
    e_content_type: ObjectIdentifier,
    #[asn1(context_specific = "0", optional = "true")]
    e_content: Option<OctetStringRef<'a>>,
}

fn not_ordered() -> bool {
    false
}

#[derive(Sequence, Debug, PartialEq)]
struct TstInfo<'a> {
    version: u8,
    policy: ObjectIdentifier,
    message_imprint: MessageImprint<'a>,
    serial_number: IntegerRef<'a>,
    gen_time: GeneralizedTime,
    accuracy: Option<Accuracy>,
    #[asn1(default = "not_ordered")]
    ordering: bool,
    nonce: Option<IntegerRef<'a>>,
    #[asn1(context_specific = "0", optional = "true")]
    tsa: Option<AnyRef<'a>>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true", constructed = "true")]
    extensions: Option<AnyRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct MessageImprint<'a> {
    hash_algorithm: AnyRef<'a>,
    hashed_message: OctetStringRef<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
struct Accuracy {
    seconds: Option<u32>,
    #[asn1(context_specific = "0", optional = "true")]
    millis: Option<u16>,
    #[asn1(context_specific = "1", optional = "true")]
    micros: Option<u16>,
}

const TOKEN: &str = "
    308201fe06092a864886f70d010702a08201ef308201eb020103310f300d06096086480165030402010500308197060b
    2a864886f70d0109100104a0818704818430818102010106032a03043031300d06096086480165030402010500042058
    91b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be030201031816323032363132323130303534
    35322e3035303333385a3007020101800201f40101ff020900fac260cb6ddcfbaaa012a410300e310c300a0603550403
    0c0354534131820139308201350201013026300e310c300a06035504030c0354534102143645bce54ed48378504d530b
    e02f35d9b689b57d300d06096086480165030402010500a081a4301a06092a864886f70d010903310d060b2a864886f7
    0d0109100104301c06092a864886f70d010905310f170d3236313232313030353435325a302f06092a864886f70d0109
    043122042038893ccfe11062e6738772a98e22079070aec08191a02739610285ba198b8e063037060b2a864886f70d01
    0910022f31283026302430220420d331ea52503c57eaf8fbf7b6eb36f06339447037e9dd8f55d4ddcb54a9c3c0e1300a
    06082a8648ce3d040302044630440220718f4347bd556ea74a36d29e7140acc8cc62c5f176788af2061081013fc65469
    022029f82a27a4562da69da7035f2d2acee633040b9cf7417b145833d27692a5ab14";

/// Decodes the token and its TSTInfo, checks that both re-encode to the same
/// bytes, and returns the TSTInfo's genTime with its text as written.
fn read_token(der: &[u8]) -> (GeneralizedTime, String, Option<Accuracy>) {
    let token = ContentInfo::from_der(der).unwrap();
    assert_eq!(token.to_der().unwrap(), der);
    assert_eq!(token.content.tag(), Tag::Sequence);
    let signed = token.content.decode_as::<SignedData<'_>>().unwrap();
    assert_eq!(signed.version, 3);
    let content = signed.encap_content_info.e_content.unwrap().as_bytes();
    let info = TstInfo::from_der(content).unwrap();
    assert_eq!(info.to_der().unwrap(), content);
    assert!(info.ordering);
    assert!(info.tsa.is_some());
    // genTime as the bytes say: after tag 0x18 and its length.
    let at = content.windows(2).position(|w| w[0] == 0x18 && (16..=25).contains(&w[1])).unwrap();
    let written = std::str::from_utf8(&content[at + 2..at + 2 + usize::from(content[at + 1])]).unwrap();
    (info.gen_time, written.to_owned(), info.accuracy)
}

#[test]
fn kept_token_keeps_the_fraction() {
    let (time, written, accuracy) = read_token(&hex(TOKEN));
    assert_eq!(written, "20261221005452.050338Z");
    assert_eq!(time.to_date_time(), DateTime::new(2026, 12, 21, 0, 54, 52).unwrap());
    assert_eq!(time.nanoseconds(), 50_338_000);
    assert_eq!(time.to_string(), "2026-12-21T00:54:52.050338Z");
    assert_eq!(accuracy, Some(Accuracy { seconds: Some(1), millis: Some(500), micros: None }));
}

#[test]
fn fresh_token_keeps_the_fraction() {
    let dir = std::env::temp_dir().join(format!("tavrin-tsa-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let path = |name: &str| dir.join(name).to_str().unwrap().to_owned();
    let config = format!(
        "[req]\ndistinguished_name = dn\nprompt = no\nx509_extensions = ext\n[dn]\nCN = TSA\n[ext]\n         extendedKeyUsage = critical,timeStamping\n[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\n         serial = {}\nsigner_cert = {}\nsigner_key = {}\nsigner_digest = sha256\ndefault_policy = 1.2.3.4\n         digests = sha256\naccuracy = secs:1, millisecs:500\nclock_precision_digits = 6\nordering = yes\n         tsa_name = yes\ness_cert_id_alg = sha256\n",
        path("serial"),
        path("tsa.pem"),
        path("tsakey.pem"),
    );
    std::fs::write(dir.join("tsa.cnf"), config).unwrap();
    std::fs::write(dir.join("serial"), "01\n").unwrap();
    std::fs::write(dir.join("data.txt"), "hello\n").unwrap();
    let steps: [Vec<String>; 3] = [
        ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout"]
            .iter()
            .map(|s| s.to_string())
            .chain([path("tsakey.pem"), "-out".into(), path("tsa.pem"), "-config".into(), path("tsa.cnf")])
            .collect(),
        vec!["ts".into(), "-query".into(), "-data".into(), path("data.txt"), "-sha256".into(), "-out".into(), path("q.tsq")],
        vec!["ts".into(), "-reply".into(), "-config".into(), path("tsa.cnf"), "-queryfile".into(), path("q.tsq")]
            .into_iter()
            .chain(["-token_out".into(), "-out".into(), path("token.der")])
            .collect(),
    ];
    for args in &steps {
        match Command::new("openssl").args(args).output() {
            Ok(output) if output.status.success() => {}
            Ok(output) => panic!("openssl {args:?} failed: {}", String::from_utf8_lossy(&output.stderr)),
            Err(e) => {
                eprintln!("openssl not available ({e}); the kept token covers this");
                return;
            }
        }
    }
    let der = std::fs::read(dir.join("token.der")).unwrap();
    let (time, written, _) = read_token(&der);
    // OpenSSL writes up to six digits and drops trailing zeros.
    let fraction = written.strip_suffix('Z').unwrap().get(14..).unwrap_or("");
    let expected = match fraction.strip_prefix('.') {
        Some(digits) => format!("{digits:0<9}").parse::<u32>().unwrap(),
        None => 0,
    };
    assert_eq!(time.nanoseconds(), expected, "{written}");
    assert_eq!(time.to_der().unwrap()[2..], *written.as_bytes());
    let _ = std::fs::remove_dir_all(&dir);
}

/// A fraction read into a `SystemTime` field comes back out unchanged; UTCTime
/// keeps whole seconds.
#[derive(Sequence, Debug, PartialEq)]
struct Stamp {
    #[asn1(type = "GeneralizedTime")]
    at: SystemTime,
    #[asn1(type = "UTCTime", optional = "true")]
    utc: Option<SystemTime>,
}

#[test]
fn fractions_through_system_time_fields() {
    // GeneralizedTime 19700101000001.25Z (2 + 18 bytes) or 19700101000001Z (2 + 15),
    // UTCTime 700101000001Z (2 + 13).
    let cases = [
        ("30 14 18 12 31 39 37 30 30 31 30 31 30 30 30 30 30 31 2E 32 35 5A", Duration::new(1, 250_000_000), None),
        ("30 11 18 0F 31 39 37 30 30 31 30 31 30 30 30 30 30 31 5A", Duration::new(1, 0), None),
        (
            "30 20 18 0F 31 39 37 30 30 31 30 31 30 30 30 30 30 31 5A 17 0D 37 30 30 31 30 31 30 30 30 30 30 31 5A",
            Duration::new(1, 0),
            Some(Duration::new(1, 0)),
        ),
    ];
    for (der, at, utc) in cases {
        roundtrip(&hex(der), &Stamp { at: UNIX_EPOCH + at, utc: utc.map(|d| UNIX_EPOCH + d) });
    }
    // A UTCTime with a fraction is not DER.
    let der = hex("30 23 18 0F 31 39 37 30 30 31 30 31 30 30 30 30 30 31 5A 17 10 37 30 30 31 30 31 30 30 30 30 30 31 2E 32 35 5A");
    rejects::<Stamp>(&der, ErrorKind::TimeInvalid { tag: Tag::UtcTime });
}
