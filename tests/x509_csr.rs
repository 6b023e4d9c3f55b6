//! A certification request (PKCS #10) as derived types, on the request that
//! OpenSSL 3.0 wrote (`openssl req -utf8` with `string_mask = pkix`, which
//! puts non-ASCII names and attributes into BMPStrings, and a subjectAltName of
//! every GeneralName form OpenSSL can write), and on one it writes afresh.
//! GeneralName's `otherName [0]` and `x400Address [3]` stay undecoded as
//! `AnyRef` behind their IMPLICIT tags.

use std::process::Command;

use tavrin::asn1::{
    AnyRef, BitStringRef, BmpStringRef, Ia5StringRef, ObjectIdentifier, OctetString, OctetStringRef, PrintableStringRef, SetOf,
    TeletexStringRef, UniversalStringRef, Utf8StringRef,
};
use tavrin::{Decode, Encode, ErrorKind, Tag, TagNumber, Tagged};
use tavrin_derive::{Choice, Sequence};

mod common;
use common::{hex, rejects, roundtrip};

#[derive(Sequence, Debug, PartialEq)]
struct CertificationRequest<'a> {
    info: CertificationRequestInfo<'a>,
    signature_algorithm: AlgorithmIdentifier<'a>,
    signature: BitStringRef<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
struct CertificationRequestInfo<'a> {
    version: u8,
    subject: Vec<SetOf<AttributeTypeAndValue<'a>>>,
    subject_pk_info: AnyRef<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true")]
    attributes: SetOf<Attribute<'a>>,
}

#[derive(Sequence, Clone, Copy, Debug, PartialEq)]
struct AlgorithmIdentifier<'a> {
    algorithm: ObjectIdentifier,
    parameters: Option<AnyRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct AttributeTypeAndValue<'a> {
    attr_type: ObjectIdentifier,
    value: DirectoryString<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
struct Attribute<'a> {
    attr_type: ObjectIdentifier,
    values: SetOf<AnyRef<'a>>,
}

#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
enum DirectoryString<'a> {
    Teletex(TeletexStringRef<'a>),
    Printable(PrintableStringRef<'a>),
    Universal(UniversalStringRef<'a>),
    Utf8(Utf8StringRef<'a>),
    Bmp(BmpStringRef<'a>),
}

impl DirectoryString<'_> {
    fn text(&self) -> String {
        match self {
            DirectoryString::Teletex(s) => String::from_utf8_lossy(s.as_bytes()).into_owned(),
            DirectoryString::Printable(s) => s.to_string(),
            DirectoryString::Universal(s) => s.to_string(),
            DirectoryString::Utf8(s) => s.to_string(),
            DirectoryString::Bmp(s) => s.to_string(),
        }
    }
}

fn not_critical() -> bool {
    false
}

/// With the owned OCTET STRING, which needs no lifetime.
#[derive(Sequence, Debug, PartialEq)]
struct Extension {
    extn_id: ObjectIdentifier,
    #[asn1(default = "not_critical")]
    critical: bool,
    extn_value: OctetString,
}

/// `GeneralName ::= CHOICE { ... }` (RFC 5280, IMPLICIT TAGS; `directoryName`
/// is a CHOICE, so its tag is EXPLICIT).
#[derive(Choice, Clone, Copy, Debug, PartialEq, Eq)]
#[asn1(tag_mode = "IMPLICIT")]
enum GeneralName<'a> {
    #[asn1(context_specific = "0", constructed = "true")]
    OtherName(AnyRef<'a>),
    #[asn1(context_specific = "1", type = "IA5String")]
    Rfc822Name(Ia5StringRef<'a>),
    #[asn1(context_specific = "2", type = "IA5String")]
    DnsName(Ia5StringRef<'a>),
    #[asn1(context_specific = "3", constructed = "true")]
    X400Address(AnyRef<'a>),
    #[asn1(context_specific = "4", tag_mode = "EXPLICIT", constructed = "true")]
    DirectoryName(AnyRef<'a>),
    #[asn1(context_specific = "5", constructed = "true")]
    EdiPartyName(AnyRef<'a>),
    #[asn1(context_specific = "6", type = "IA5String")]
    Uri(Ia5StringRef<'a>),
    #[asn1(context_specific = "7", type = "OCTET STRING")]
    IpAddress(OctetStringRef<'a>),
    #[asn1(context_specific = "8")]
    RegisteredId(ObjectIdentifier),
}

/// `OtherName ::= SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }`
#[derive(Sequence, Debug, PartialEq)]
struct OtherName<'a> {
    type_id: ObjectIdentifier,
    #[asn1(context_specific = "0")]
    value: AnyRef<'a>,
}

const CSR: &str = "
    308201d43082017902010030373121301f06035504031e180047007200fc00df00650020004a00fc007200670065006e
    31123010060355040a1309506c61696e204f72673059301306072a8648ce3d020106082a8648ce3d030107034200049b
    d4b2868259b8d4e3275b5a90a5d6f750e46893422baae5934a391d0ded376e74348368cfcf035b96fe400939f44c5b0e
    b23c846c0db51af254923526862faca081df301f06092a864886f70d01090731121e10007000e400730073007700f600
    720064302706092a864886f70d010902311a1e1800dc006e007300740072007500630074007500720065006430819206
    092a864886f70d01090e318184308181307f0603551d1104783076a01e06082b06010505070809a0120c107573657240
    6578616d706c652e636f6d811075736572406578616d706c652e636f6d820b6578616d706c652e636f6da41530133111
    300f06035504031308446972204e616d658613687474703a2f2f6578616d706c652e636f6d2f8704c000020188032a03
    04300a06082a8648ce3d0403020349003046022100950801d6ddc1cd10f696a9118d415a134ce901ecfc5e5c5879d7c2
    023df09efa022100c0400ebb3eb555c9828ed85f540b55693b2c012de8ce77cbed61f8db5fca0faf";

fn oid(text: &str) -> ObjectIdentifier {
    text.parse().unwrap()
}

/// Decodes `der`, checks that it re-encodes to the same bytes, and returns
/// the subject's names, the attributes' values and the subjectAltName.
fn read_request(der: &[u8]) -> (Vec<String>, Vec<String>, Vec<u8>) {
    let csr = CertificationRequest::from_der(der).unwrap();
    assert_eq!(csr.to_der().unwrap(), der);
    let info = &csr.info;
    assert_eq!(info.version, 0);
    let subject = info.subject.iter().flat_map(|rdn| rdn.iter().map(|atv| atv.value.text())).collect();
    let mut values = Vec::new();
    let mut san = None;
    for attribute in &info.attributes {
        let value = attribute.values.as_slice()[0].to_der().unwrap();
        if attribute.attr_type == oid("1.2.840.113549.1.9.14") {
            // extensionRequest: Extensions ::= SEQUENCE OF Extension
            let extensions: Vec<Extension> = Vec::from_der(&value).unwrap();
            let ext = extensions.iter().find(|e| e.extn_id == oid("2.5.29.17")).unwrap();
            san = Some(ext.extn_value.as_bytes().to_vec());
        } else {
            let text = DirectoryString::from_der(&value).unwrap();
            assert!(matches!(text, DirectoryString::Bmp(_)), "{text:?}");
            values.push(text.text());
        }
    }
    (subject, values, san.unwrap())
}

fn check_general_names(san: &[u8]) {
    let names: Vec<GeneralName<'_>> = Vec::from_der(san).unwrap();
    assert_eq!(names.to_der().unwrap(), san);
    let [GeneralName::OtherName(other), GeneralName::Rfc822Name(mail), GeneralName::DnsName(dns), GeneralName::DirectoryName(dir), GeneralName::Uri(uri), GeneralName::IpAddress(ip), GeneralName::RegisteredId(rid)] =
        names.as_slice()
    else {
        panic!("{names:?}");
    };
    assert_eq!(other.tag(), Tag::ContextSpecific { constructed: true, number: TagNumber::N0 });
    let other = AnyRef::new(Tag::Sequence, other.value()).unwrap().decode_as::<OtherName<'_>>().unwrap();
    assert_eq!(other.type_id, oid("1.3.6.1.5.5.7.8.9"));
    assert_eq!(other.value.decode_as::<Utf8StringRef<'_>>().unwrap().as_str(), "user@example.com");
    assert_eq!((mail.as_str(), dns.as_str(), uri.as_str()), ("user@example.com", "example.com", "http://example.com/"));
    assert_eq!(dir.tag(), Tag::Sequence);
    assert_eq!(ip.as_bytes(), [192, 0, 2, 1]);
    assert_eq!(*rid, oid("1.2.3.4"));
}

#[test]
fn kept_request_round_trips() {
    let der = hex(CSR);
    let (subject, values, san) = read_request(&der);
    assert_eq!(subject, ["Grüße Jürgen", "Plain Org"]);
    assert_eq!(values, ["pässwörd", "Ünstructured"]);
    check_general_names(&san);
}

#[test]
fn freshly_written_request_round_trips() {
    let dir = std::env::temp_dir().join(format!("tavrin-csr-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let config = dir.join("req.cnf");
    std::fs::write(
        &config,
        "[req]\ndistinguished_name = dn\nattributes = attrs\nreq_extensions = ext\nstring_mask = pkix\nprompt = no\n         utf8 = yes\n[dn]\nCN = Ελλάδα 東京\nO = Plain Org\n[attrs]\nchallengePassword = pässwörd\n[ext]\n         subjectAltName = @san\n[san]\notherName.1 = 1.3.6.1.5.5.7.8.9;UTF8:user@example.com\n         email.1 = user@example.com\nDNS.1 = example.com\ndirName.1 = dir_sect\nURI.1 = http://example.com/\n         IP.1 = 192.0.2.1\nRID.1 = 1.2.3.4\n[dir_sect]\nCN = Dir Name\n",
    )
    .unwrap();
    let out = dir.join("csr.der");
    let status = Command::new("openssl")
        .args(["req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-utf8"])
        .args(["-outform", "DER", "-keyout"])
        .arg(dir.join("key.pem"))
        .arg("-config")
        .arg(&config)
        .arg("-out")
        .arg(&out)
        .output();
    match status {
        Ok(output) if output.status.success() => {
            let der = std::fs::read(&out).unwrap();
            let (subject, values, san) = read_request(&der);
            assert_eq!(subject, ["Ελλάδα 東京", "Plain Org"]);
            assert_eq!(values, ["pässwörd"]);
            check_general_names(&san);
        }
        Ok(output) => panic!("openssl failed: {}", String::from_utf8_lossy(&output.stderr)),
        Err(e) => eprintln!("openssl not available ({e}); the kept request covers this"),
    }
    let _ = std::fs::remove_dir_all(&dir);
}

#[test]
fn undecoded_alternatives_behind_implicit_tags() {
    // x400Address [3] ORAddress { built-in-standard-attributes { country-name
    // [APPLICATION 1] { PrintableString "DE" } } }, and ediPartyName [5]
    // { partyName [1] { UTF8String "hi" } }: hand-assembled.
    let cases: [(&str, GeneralName<'_>); 3] = [
        ("A3 08 30 06 61 04 13 02 44 45", GeneralName::X400Address(AnyRef::new(Tag::Sequence, &[0x30, 0x06, 0x61, 0x04, 0x13, 0x02, 0x44, 0x45]).unwrap())),
        ("A5 06 A1 04 0C 02 68 69", GeneralName::EdiPartyName(AnyRef::new(Tag::Sequence, &[0xA1, 0x04, 0x0C, 0x02, 0x68, 0x69]).unwrap())),
        ("A0 00", GeneralName::OtherName(AnyRef::new(Tag::Sequence, &[]).unwrap())),
    ];
    for (der, built) in cases {
        let der = hex(der);
        let decoded = GeneralName::from_der(&der).unwrap();
        assert_eq!(decoded.to_der().unwrap(), der);
        // Built with the untagged SEQUENCE tag, it encodes the same bytes.
        assert_eq!(built.to_der().unwrap(), der);
        assert_eq!(decoded.tag(), Tag::from_octet(der[0]).unwrap());
    }
    // A primitive [0] or [3] is no GeneralName.
    for der in ["80 00", "83 01 00"] {
        let der = hex(der);
        let actual = Tag::from_octet(der[0]).unwrap();
        rejects::<GeneralName<'_>>(&der, ErrorKind::TagUnexpected { expected: None, actual });
    }
}

/// A SEQUENCE with an undecoded IMPLICIT OPTIONAL element of either form, as
/// SignedData keeps `certificates [0] IMPLICIT`.
#[derive(Sequence, Debug, PartialEq)]
struct Holder<'a> {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    raw: Option<AnyRef<'a>>,
    count: u8,
}

#[test]
fn undecoded_implicit_fields() {
    // DER, and the element [0] as (constructed, content), if present.
    type Raw = Option<(bool, &'static [u8])>;
    let cases: [(&str, Raw); 3] = [
        ("30 07 A0 02 05 00 02 01 01", Some((true, &[0x05, 0x00]))),
        ("30 06 80 01 FF 02 01 01", Some((false, &[0xFF]))),
        ("30 03 02 01 01", None),
    ];
    for (der, raw) in cases {
        let der = hex(der);
        let raw = raw.map(|(constructed, value)| {
            AnyRef::new(Tag::ContextSpecific { constructed, number: TagNumber::N0 }, value).unwrap()
        });
        roundtrip(&der, &Holder { raw, count: 1 });
    }
}
