//! LDAPv3 and SNMP (v1 and v2c) messages, whose operations and values carry
//! APPLICATION tags, against an independent implementation: pyasn1 writes
//! them with its DER encoder from the modules of python3-pyasn1-modules
//! (`interop/pyasn1_messages.py`, run at test time), our derived types
//! decode them and encode them back byte for byte, and values we build and
//! encode are read back by pyasn1.
//!
//! Without pyasn1 the tests are skipped, unless `TAVRIN_REQUIRE_PYASN1` is
//! set (as `scripts/test.sh` does, which installs it).

use std::process::Command;

use tavrin::asn1::{Implicit, Null, ObjectIdentifier, OctetStringRef, SetOf, APPLICATION};
use tavrin::{Decode, Encode};
use tavrin_derive::{Choice, Enumerated, Sequence};

// ---------------------------------------------------------------------------
// LDAPv3 (RFC 4511), the operations the messages use. The module has
// IMPLICIT TAGS: every operation is an `[APPLICATION n] IMPLICIT SEQUENCE`,
// and a CHOICE with untagged alternatives marks each tagged one IMPLICIT.

#[derive(Sequence, Debug, PartialEq)]
struct LdapMessage<'a> {
    message_id: u32,
    protocol_op: ProtocolOp<'a>,
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", optional = "true")]
    controls: Option<Vec<Control<'a>>>,
}

/// The operations, told apart by their types' APPLICATION tags.
#[derive(Choice, Debug, PartialEq)]
enum ProtocolOp<'a> {
    BindRequest(BindRequest<'a>),
    BindResponse(BindResponse<'a>),
    #[asn1(application = "2", tag_mode = "IMPLICIT")]
    UnbindRequest(Null),
    SearchRequest(SearchRequest<'a>),
    SearchResultEntry(SearchResultEntry<'a>),
    SearchResultDone(Implicit<APPLICATION, 5, LdapResult<'a>>),
    ModifyRequest(ModifyRequest<'a>),
    ModifyResponse(Implicit<APPLICATION, 7, LdapResult<'a>>),
}

fn is_false() -> bool {
    false
}

#[derive(Sequence, Debug, PartialEq)]
struct Control<'a> {
    control_type: OctetStringRef<'a>,
    #[asn1(default = "is_false")]
    criticality: bool,
    control_value: Option<OctetStringRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
#[asn1(application = "0", tag_mode = "IMPLICIT")]
struct BindRequest<'a> {
    version: u8,
    name: OctetStringRef<'a>,
    authentication: AuthenticationChoice<'a>,
}

#[derive(Choice, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
enum AuthenticationChoice<'a> {
    #[asn1(context_specific = "0")]
    Simple(OctetStringRef<'a>),
    #[asn1(context_specific = "3", constructed = "true")]
    Sasl(SaslCredentials<'a>),
}

#[derive(Sequence, Debug, PartialEq)]
struct SaslCredentials<'a> {
    mechanism: OctetStringRef<'a>,
    credentials: Option<OctetStringRef<'a>>,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq)]
#[repr(u8)]
enum ResultCode {
    Success = 0,
    OperationsError = 1,
    ProtocolError = 2,
    NoSuchObject = 32,
    InvalidCredentials = 49,
    Other = 80,
}

#[derive(Sequence, Debug, PartialEq)]
struct LdapResult<'a> {
    result_code: ResultCode,
    matched_dn: OctetStringRef<'a>,
    diagnostic_message: OctetStringRef<'a>,
    #[asn1(context_specific = "3", tag_mode = "IMPLICIT", optional = "true")]
    referral: Option<Vec<OctetStringRef<'a>>>,
}

/// BindResponse ::= [APPLICATION 1] SEQUENCE { COMPONENTS OF LDAPResult, serverSaslCreds [7] OCTET STRING OPTIONAL }
#[derive(Sequence, Debug, PartialEq)]
#[asn1(application = "1", tag_mode = "IMPLICIT")]
struct BindResponse<'a> {
    result_code: ResultCode,
    matched_dn: OctetStringRef<'a>,
    diagnostic_message: OctetStringRef<'a>,
    #[asn1(context_specific = "3", optional = "true")]
    referral: Option<Vec<OctetStringRef<'a>>>,
    #[asn1(context_specific = "7", optional = "true")]
    server_sasl_creds: Option<OctetStringRef<'a>>,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq)]
#[repr(u8)]
enum Scope {
    BaseObject = 0,
    SingleLevel = 1,
    WholeSubtree = 2,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq)]
#[repr(u8)]
enum DerefAliases {
    Never = 0,
    InSearching = 1,
    FindingBaseObj = 2,
    Always = 3,
}

#[derive(Sequence, Debug, PartialEq)]
#[asn1(application = "3", tag_mode = "IMPLICIT")]
struct SearchRequest<'a> {
    base_object: OctetStringRef<'a>,
    scope: Scope,
    deref_aliases: DerefAliases,
    size_limit: u32,
    time_limit: u32,
    types_only: bool,
    filter: Filter<'a>,
    attributes: Vec<OctetStringRef<'a>>,
}

/// Filter, nested three deep as the pyasn1 module nests it: a filter that
/// holds itself needs the runtime's recursive types (a SET OF holds one
/// element in place). `not` is left out.
macro_rules! filter {
    ($name:ident $(, $inner:ident)?) => {
        #[derive(Choice, Debug, PartialEq)]
        #[asn1(tag_mode = "IMPLICIT")]
        enum $name<'a> {
            $(
                #[asn1(context_specific = "0", constructed = "true")]
                And(SetOf<$inner<'a>>),
                #[asn1(context_specific = "1", constructed = "true")]
                Or(SetOf<$inner<'a>>),
            )?
            #[asn1(context_specific = "3", constructed = "true")]
            EqualityMatch(AttributeValueAssertion<'a>),
            #[asn1(context_specific = "4", constructed = "true")]
            Substrings(SubstringFilter<'a>),
            #[asn1(context_specific = "7")]
            Present(OctetStringRef<'a>),
        }
    };
}

filter!(Filter, Filter2);
filter!(Filter2, Filter3);
filter!(Filter3);

#[derive(Sequence, Debug, PartialEq)]
struct AttributeValueAssertion<'a> {
    attribute_desc: OctetStringRef<'a>,
    assertion_value: OctetStringRef<'a>,
}

#[derive(Sequence, Debug, PartialEq)]
struct SubstringFilter<'a> {
    kind: OctetStringRef<'a>,
    substrings: Vec<Substring<'a>>,
}

#[derive(Choice, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
enum Substring<'a> {
    #[asn1(context_specific = "0")]
    Initial(OctetStringRef<'a>),
    #[asn1(context_specific = "1")]
    Any(OctetStringRef<'a>),
    #[asn1(context_specific = "2")]
    Final(OctetStringRef<'a>),
}

#[derive(Sequence, Debug, PartialEq)]
#[asn1(application = "4", tag_mode = "IMPLICIT")]
struct SearchResultEntry<'a> {
    object_name: OctetStringRef<'a>,
    attributes: Vec<PartialAttribute<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct PartialAttribute<'a> {
    kind: OctetStringRef<'a>,
    vals: SetOf<OctetStringRef<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
#[asn1(application = "6", tag_mode = "IMPLICIT")]
struct ModifyRequest<'a> {
    object: OctetStringRef<'a>,
    changes: Vec<Change<'a>>,
}

#[derive(Enumerated, Clone, Copy, Debug, PartialEq)]
#[repr(u8)]
enum Operation {
    Add = 0,
    Delete = 1,
    Replace = 2,
}

#[derive(Sequence, Debug, PartialEq)]
struct Change<'a> {
    operation: Operation,
    modification: PartialAttribute<'a>,
}

// ---------------------------------------------------------------------------
// SNMP: v1 (RFC 1157, 1155) and v2c (RFC 1901, 1905, 2578) share these
// types; the nested CHOICEs of a value (ObjectSyntax in v1, the CHOICE of
// VarBind in v2c) are one CHOICE here, which reads the same on the wire.

type TimeTicks = Implicit<APPLICATION, 3, u32>;

#[derive(Sequence, Debug, PartialEq)]
struct SnmpMessage<'a> {
    version: u8,
    community: OctetStringRef<'a>,
    data: Pdus<'a>,
}

#[derive(Choice, Debug, PartialEq)]
#[asn1(tag_mode = "IMPLICIT")]
enum Pdus<'a> {
    #[asn1(context_specific = "0", constructed = "true")]
    GetRequest(Pdu<'a>),
    #[asn1(context_specific = "1", constructed = "true")]
    GetNextRequest(Pdu<'a>),
    #[asn1(context_specific = "2", constructed = "true")]
    Response(Pdu<'a>),
    #[asn1(context_specific = "3", constructed = "true")]
    SetRequest(Pdu<'a>),
    #[asn1(context_specific = "4", constructed = "true")]
    TrapV1(TrapPdu<'a>),
    #[asn1(context_specific = "7", constructed = "true")]
    TrapV2(Pdu<'a>),
}

#[derive(Sequence, Debug, PartialEq)]
struct Pdu<'a> {
    request_id: i32,
    error_status: u8,
    error_index: u32,
    variable_bindings: Vec<VarBind<'a>>,
}

#[derive(Sequence, Debug, PartialEq)]
struct TrapPdu<'a> {
    enterprise: ObjectIdentifier,
    agent_addr: NetworkAddress<'a>,
    generic_trap: u8,
    specific_trap: i32,
    time_stamp: TimeTicks,
    variable_bindings: Vec<VarBind<'a>>,
}

#[derive(Choice, Debug, PartialEq)]
enum NetworkAddress<'a> {
    #[asn1(application = "0", tag_mode = "IMPLICIT")]
    Internet(OctetStringRef<'a>),
}

#[derive(Sequence, Debug, PartialEq)]
struct VarBind<'a> {
    name: ObjectIdentifier,
    value: Value<'a>,
}

/// Untagged alternatives beside tagged ones: each tagged one IMPLICIT.
#[derive(Choice, Debug, PartialEq)]
enum Value<'a> {
    Integer(i64),
    String(OctetStringRef<'a>),
    Object(ObjectIdentifier),
    Null(Null),
    #[asn1(application = "0", tag_mode = "IMPLICIT")]
    IpAddress(OctetStringRef<'a>),
    #[asn1(application = "1", tag_mode = "IMPLICIT")]
    Counter(u32),
    #[asn1(application = "2", tag_mode = "IMPLICIT")]
    Gauge(u32),
    TimeTicks(TimeTicks),
    #[asn1(application = "4", tag_mode = "IMPLICIT")]
    Opaque(OctetStringRef<'a>),
    #[asn1(application = "6", tag_mode = "IMPLICIT")]
    Counter64(u64),
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT")]
    NoSuchObject(Null),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")]
    NoSuchInstance(Null),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT")]
    EndOfMibView(Null),
}

// ---------------------------------------------------------------------------

const SCRIPT: &str = concat!(env!("CARGO_MANIFEST_DIR"), "/tests/interop/pyasn1_messages.py");

/// Runs the script with `args`: its output, or `None` when pyasn1 is not
/// there to run it.
fn pyasn1(args: &[&str]) -> Option<String> {
    // Debian's modules are where its own interpreter looks.
    let python = if std::path::Path::new("/usr/bin/python3").exists() { "/usr/bin/python3" } else { "python3" };
    let probe = Command::new(python).args(["-c", "import pyasn1, pyasn1_modules"]).output();
    if !probe.is_ok_and(|o| o.status.success()) {
        assert!(
            std::env::var_os("TAVRIN_REQUIRE_PYASN1").is_none(),
            "pyasn1 and its modules are required (apt-get install python3-pyasn1 python3-pyasn1-modules)"
        );
        eprintln!("pyasn1 is not installed: skipping the tests against it");
        return None;
    }
    let out = Command::new(python).arg(SCRIPT).args(args).output().unwrap();
    assert!(out.status.success(), "{args:?}: {}", String::from_utf8_lossy(&out.stderr));
    Some(String::from_utf8(out.stdout).unwrap())
}

fn unhex(text: &str) -> Vec<u8> {
    (0..text.len()).step_by(2).map(|i| u8::from_str_radix(&text[i..i + 2], 16).unwrap()).collect()
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{b:02x}")).collect()
}

/// `der` decodes as `T` and encodes back to the same bytes.
fn round_trip<'a, T: Decode<'a> + Encode + std::fmt::Debug>(name: &str, der: &'a [u8]) -> T {
    let value = T::from_der(der).unwrap_or_else(|e| panic!("{name}: {e}"));
    assert_eq!(value.to_der().unwrap(), der, "{name}: {value:?}");
    value
}

/// The text of an LDAP string.
fn text(octets: &OctetStringRef<'_>) -> String {
    String::from_utf8_lossy(octets.as_bytes()).into_owned()
}

fn octets(text: &'static str) -> OctetStringRef<'static> {
    OctetStringRef::new(text.as_bytes()).unwrap()
}

#[test]
fn messages_that_pyasn1_writes() {
    let Some(out) = pyasn1(&["write"]) else { return };
    let messages: Vec<(&str, Vec<u8>)> = out
        .lines()
        .map(|line| line.split_once(' ').unwrap())
        .map(|(name, der)| (name, unhex(der)))
        .collect();
    assert_eq!(messages.len(), 12);
    for (name, der) in &messages {
        if name.starts_with("ldap") {
            let message: LdapMessage<'_> = round_trip(name, der);
            // What each operation decodes to, in a few of its values.
            let seen = match &message.protocol_op {
                ProtocolOp::BindRequest(bind) => match &bind.authentication {
                    AuthenticationChoice::Simple(password) => {
                        format!("bind v{} {} {}", bind.version, text(&bind.name), text(password))
                    }
                    other => format!("{other:?}"),
                },
                ProtocolOp::BindResponse(r) => format!("bind response {:?} {}", r.result_code, text(&r.diagnostic_message)),
                ProtocolOp::SearchRequest(s) => format!("search {:?} {:?}", s.scope, s.filter),
                ProtocolOp::SearchResultEntry(e) => format!("entry {} {}", text(&e.object_name), e.attributes.len()),
                ProtocolOp::SearchResultDone(done) => format!("done {:?}", done.0.result_code),
                ProtocolOp::ModifyRequest(m) => format!("modify {:?}", m.changes.iter().map(|c| c.operation).collect::<Vec<_>>()),
                other => format!("{other:?}"),
            };
            let expected = match *name {
                "ldap-bind-request" => "bind v3 cn=admin,dc=example,dc=org secret",
                "ldap-bind-response" => "bind response InvalidCredentials bad password",
                "ldap-search-result-entry" => "entry cn=John,dc=example,dc=org 2",
                "ldap-search-result-done" => "done Success",
                "ldap-modify-request" => "modify [Replace, Delete]",
                _ => "",
            };
            if name == &"ldap-search-request" {
                assert!(seen.starts_with("search WholeSubtree And("), "{seen}");
                let ProtocolOp::SearchRequest(search) = &message.protocol_op else { unreachable!() };
                let Filter::And(all) = &search.filter else { unreachable!() };
                assert!(all.iter().any(|f| matches!(f, Filter2::Or(either) if either.len() == 2)), "{seen}");
            } else {
                assert_eq!(seen, expected, "{name}");
            }
        } else {
            let message: SnmpMessage<'_> = round_trip(name, der);
            assert_eq!(message.version, if name.starts_with("snmp1") { 0 } else { 1 }, "{name}");
            if *name == "snmp1-trap" {
                let Pdus::TrapV1(trap) = &message.data else { panic!("{name}: {message:?}") };
                assert_eq!((trap.generic_trap, trap.time_stamp.0), (2, 4200));
                assert_eq!(trap.agent_addr, NetworkAddress::Internet(OctetStringRef::new(&[192, 168, 1, 1]).unwrap()));
            }
            if *name == "snmp2c-response" {
                let Pdus::Response(pdu) = &message.data else { panic!("{name}: {message:?}") };
                let values: Vec<&Value<'_>> = pdu.variable_bindings.iter().map(|b| &b.value).collect();
                assert_eq!(
                    values,
                    [
                        &Value::Counter64(u64::MAX),
                        &Value::Counter(1),
                        &Value::Gauge(0),
                        &Value::TimeTicks(Implicit(0)),
                        &Value::IpAddress(OctetStringRef::new(&[127, 0, 0, 1]).unwrap()),
                        &Value::Integer(-129),
                    ]
                );
                assert_eq!(pdu.request_id, -5);
            }
        }
    }
}

#[test]
fn messages_that_pyasn1_reads() {
    // A search with a nested filter: (&(objectClass=person)(|(cn=J*)(mail=*))),
    // whose SET OFs we write in DER order (`or` before `equalityMatch`).
    let either = SetOf::try_from(vec![
        Filter3::Substrings(SubstringFilter { kind: octets("cn"), substrings: vec![Substring::Initial(octets("J"))] }),
        Filter3::Present(octets("mail")),
    ])
    .unwrap();
    let filter = Filter::And(
        SetOf::try_from(vec![
            Filter2::EqualityMatch(AttributeValueAssertion {
                attribute_desc: octets("objectClass"),
                assertion_value: octets("person"),
            }),
            Filter2::Or(either),
        ])
        .unwrap(),
    );
    let search = LdapMessage {
        message_id: 9,
        protocol_op: ProtocolOp::SearchRequest(SearchRequest {
            base_object: octets("dc=example,dc=org"),
            scope: Scope::SingleLevel,
            deref_aliases: DerefAliases::Never,
            size_limit: 0,
            time_limit: 30,
            types_only: true,
            filter,
            attributes: vec![octets("cn")],
        }),
        controls: Some(vec![Control { control_type: octets("1.2.840.113556.1.4.319"), criticality: true, control_value: None }]),
    };
    let unbind = LdapMessage { message_id: 10, protocol_op: ProtocolOp::UnbindRequest(Null), controls: None };
    let counters = SnmpMessage {
        version: 1,
        community: octets("public"),
        data: Pdus::Response(Pdu {
            request_id: 1,
            error_status: 0,
            error_index: 0,
            variable_bindings: vec![
                VarBind { name: "1.3.6.1.2.1.31.1.1.1.6.1".parse().unwrap(), value: Value::Counter64(1 << 40) },
                VarBind { name: "1.3.6.1.2.1.1.3.0".parse().unwrap(), value: Value::TimeTicks(Implicit(360_000)) },
                VarBind { name: "1.3.6.1.2.1.4.20.1.1".parse().unwrap(), value: Value::IpAddress(OctetStringRef::new(&[10, 1, 2, 3]).unwrap()) },
            ],
        }),
    };
    let cases = [
        (
            "ldap",
            search.to_der().unwrap(),
            "{messageID=9 protocolOp=searchRequest:{baseObject='dc=example,dc=org' scope=1 derefAliases=0 sizeLimit=0 \
             timeLimit=30 typesOnly=true filter=and:[or:[present:'mail' substrings:{type='cn' substrings=[initial:'J']}] \
             equalityMatch:{attributeDesc='objectClass' assertionValue='person'}] attributes=['cn']} \
             controls=[{controlType='1.2.840.113556.1.4.319' criticality=true}]}",
        ),
        ("ldap", unbind.to_der().unwrap(), "{messageID=10 protocolOp=unbindRequest:null}"),
        (
            "snmp2c",
            counters.to_der().unwrap(),
            "version=1 community='public' data=response:{request-id=1 error-status=0 error-index=0 variable-bindings=[\
             {name=1.3.6.1.2.1.31.1.1.1.6.1 =value:application-wide:big-counter-value:1099511627776} \
             {name=1.3.6.1.2.1.1.3.0 =value:application-wide:timeticks-value:360000} \
             {name=1.3.6.1.2.1.4.20.1.1 =value:application-wide:ipAddress-value:0x0a010203}]}",
        ),
    ];
    for (kind, der, expected) in cases {
        let Some(read) = pyasn1(&["read", kind, &hex(&der)]) else { return };
        assert_eq!(read.trim_end(), expected, "{}", hex(&der));
    }
}
