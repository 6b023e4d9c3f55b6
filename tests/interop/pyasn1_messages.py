#!/usr/bin/env python3
"""LDAPv3 and SNMP messages written and read by pyasn1's DER codec, for
tests/interop.rs: an implementation independent of ours.

    pyasn1_messages.py write          one "name hex" line per message
    pyasn1_messages.py read KIND HEX  decodes HEX (KIND: ldap, snmp1, snmp2c),
                                      checks that pyasn1 re-encodes the same
                                      bytes, and prints the values it read

The modules of python3-pyasn1-modules are taken as they are where they agree
with their RFCs; where they do not, the types are mended here:
- RFC 1157's Trap-PDU is [4] IMPLICIT SEQUENCE; the module's has no tag.
- RFC 2251's UnbindRequest is [APPLICATION 2] NULL, primitive; the module's
  is constructed.
- RFC 2251's BindResponse has serverSaslCreds [7] primitive; the module's is
  constructed. Its DelRequest and AbandonRequest are SEQUENCEs there, an
  OCTET STRING and an INTEGER in the RFC. (None of these is used here.)
Every varbind list has an element: pyasn1 0.4.8 fails on an empty one.
"""

import sys

from pyasn1.codec.der import decoder, encoder
from pyasn1.type import namedtype, tag, univ
from pyasn1_modules import rfc1155, rfc1157, rfc1901, rfc1902, rfc1905, rfc2251


# --- RFC 1157, mended --------------------------------------------------------

class TrapPDU(rfc1157.TrapPDU):
    tagSet = univ.Sequence.tagSet.tagImplicitly(tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 4))


class Pdus1(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('get-request', rfc1157.GetRequestPDU()),
        namedtype.NamedType('get-next-request', rfc1157.GetNextRequestPDU()),
        namedtype.NamedType('get-response', rfc1157.GetResponsePDU()),
        namedtype.NamedType('set-request', rfc1157.SetRequestPDU()),
        namedtype.NamedType('trap', TrapPDU()),
    )


class Message1(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('version', rfc1157.Version()),
        namedtype.NamedType('community', rfc1157.Community()),
        namedtype.NamedType('data', Pdus1()),
    )


# --- RFC 2251, mended ---------------------------------------------------------

def replaced(named_types, types):
    """`named_types` with the types of the names in `types` replaced."""
    return namedtype.NamedTypes(*[type(t)(t.name, types.get(t.name, t.asn1Object)) for t in named_types.namedTypes])


class UnbindRequest(univ.Null):
    tagSet = univ.Null.tagSet.tagImplicitly(tag.Tag(tag.tagClassApplication, tag.tagFormatSimple, 2))


class ProtocolOp(univ.Choice):
    componentType = replaced(rfc2251.LDAPMessage.componentType['protocolOp'].asn1Object.componentType,
                             {'unbindRequest': UnbindRequest()})


class LDAPMessage(univ.Sequence):
    componentType = replaced(rfc2251.LDAPMessage.componentType, {'protocolOp': ProtocolOp()})


# --- LDAP ----------------------------------------------------------------------

def ldap_message(message_id, name, fill):
    message = LDAPMessage()
    message['messageID'] = message_id
    fill(message['protocolOp'][name])
    return message


def bind_request(op):
    op['version'] = 3
    op['name'] = 'cn=admin,dc=example,dc=org'
    op['authentication']['simple'] = 'secret'


def bind_response(op):
    op['resultCode'] = 'invalidCredentials'
    op['matchedDN'] = ''
    op['errorMessage'] = 'bad password'


def attribute_value_assertion(ava, description, value):
    ava['attributeDesc'] = description
    ava['assertionValue'] = value


def search_request(op):
    op['baseObject'] = 'dc=example,dc=org'
    op['scope'] = 'wholeSubtree'
    op['derefAliases'] = 'derefAlways'
    op['sizeLimit'] = 100
    op['timeLimit'] = 0
    op['typesOnly'] = False
    # (&(objectClass=person)(|(cn=J*n)(mail=*)))
    conjunction = op['filter']['and']
    first = rfc2251.Filter2()
    attribute_value_assertion(first['equalityMatch'], 'objectClass', 'person')
    either = rfc2251.Filter2()
    substrings = rfc2251.Filter3()
    substrings['substrings']['type'] = 'cn'
    pieces = substrings['substrings']['substrings']
    initial = pieces.componentType.clone()
    initial['initial'] = 'J'
    final = pieces.componentType.clone()
    final['final'] = 'n'
    pieces.extend([initial, final])
    present = rfc2251.Filter3()
    present['present'] = 'mail'
    either['or'].extend([substrings, present])
    conjunction.extend([first, either])
    op['attributes'].extend(['cn', 'mail'])


def partial_attribute(attribute, description, values):
    attribute['type'] = description
    attribute['vals'].extend(values)


def search_result_entry(op):
    op['objectName'] = 'cn=John,dc=example,dc=org'
    for description, values in (('cn', ['John', 'Johnny']), ('mail', ['john@example.org'])):
        attribute = op['attributes'].componentType.clone()
        partial_attribute(attribute, description, values)
        op['attributes'].append(attribute)


def search_result_done(op):
    op['resultCode'] = 'success'
    op['matchedDN'] = ''
    op['errorMessage'] = ''


def modify_request(op):
    op['object'] = 'cn=John,dc=example,dc=org'
    changes = op['modification']
    for operation, description, values in (('replace', 'mail', ['j@example.org']), ('delete', 'description', [])):
        change = changes.componentType.clone()
        change['operation'] = operation
        partial_attribute(change['modification'], description, values)
        changes.append(change)


# --- SNMP --------------------------------------------------------------------

def var_binds(bindings, values, version):
    for oid, kind, value in values:
        binding = bindings.componentType.clone()
        binding['name'] = oid
        syntax = binding['value'] if version == 1 else binding[''].getComponentByName('value')
        if kind in ('number', 'string', 'object', 'empty'):
            names = {'number': 'number', 'string': 'string', 'object': 'object', 'empty': 'empty'} if version == 1 else \
                {'number': 'integer-value', 'string': 'string-value', 'object': 'objectID-value'}
            simple = syntax['simple']
            if kind == 'empty':
                simple['empty'] = univ.Null('')
            else:
                simple[names[kind]] = value
        else:
            wide = syntax['application-wide']
            if version == 1:
                if kind == 'address':
                    wide['address']['internet'] = value
                else:
                    wide[kind] = value
            else:
                wide[kind] = value
        bindings.append(binding)


def pdu_fields(pdu, request_id, values, version):
    pdu['request-id'] = request_id
    pdu['error-status'] = 0
    pdu['error-index'] = 0
    var_binds(pdu['variable-bindings'], values, version)


SYS_DESCR = '1.3.6.1.2.1.1.1.0'
SYS_OBJECT = '1.3.6.1.2.1.1.2.0'
SYS_UPTIME = '1.3.6.1.2.1.1.3.0'
IF_IN_OCTETS = '1.3.6.1.2.1.2.2.1.10.1'
IF_SPEED = '1.3.6.1.2.1.2.2.1.5.1'
IP_ADDRESS = '1.3.6.1.2.1.4.20.1.1.10.0.0.1'
HC_IN_OCTETS = '1.3.6.1.2.1.31.1.1.1.6.1'


def snmp1(name, fill):
    message = Message1()
    message['version'] = 0
    message['community'] = 'public'
    fill(message['data'][name])
    return message


def snmp1_response(pdu):
    pdu_fields(pdu, 7, [
        (SYS_DESCR, 'string', 'router'),
        (SYS_UPTIME, 'ticks', 123456),
        (IF_IN_OCTETS, 'counter', 4294967295),
        (IF_SPEED, 'gauge', 100000000),
        (IP_ADDRESS, 'address', b'\x0a\x00\x00\x01'),
        (SYS_OBJECT, 'object', '1.3.6.1.4.1.8072.3.2.10'),
    ], 1)


def snmp1_trap(trap):
    trap['enterprise'] = '1.3.6.1.4.1.8072.3.2.10'
    trap['agent-addr']['internet'] = b'\xc0\xa8\x01\x01'
    trap['generic-trap'] = 'linkDown'
    trap['specific-trap'] = 0
    trap['time-stamp'] = 4200
    var_binds(trap['variable-bindings'], [('1.3.6.1.2.1.2.2.1.1.2', 'number', 2)], 1)


def snmp2c(name, fill):
    pdus = rfc1905.PDUs()
    fill(pdus[name])
    message = rfc1901.Message()
    message['version'] = 1
    message['community'] = 'private'
    message['data'] = encoder.encode(pdus)
    return message


def snmp2c_get(pdu):
    pdu['request-id'] = 2147483647
    pdu['error-status'] = 0
    pdu['error-index'] = 0
    for oid in (SYS_DESCR, HC_IN_OCTETS):
        binding = pdu['variable-bindings'].componentType.clone()
        binding['name'] = oid
        binding['']['unSpecified'] = univ.Null('')
        pdu['variable-bindings'].append(binding)


def snmp2c_response(pdu):
    pdu_fields(pdu, -5, [
        (HC_IN_OCTETS, 'big-counter-value', 18446744073709551615),
        (IF_IN_OCTETS, 'counter-value', 1),
        (IF_SPEED, 'gauge32-value', 0),
        (SYS_UPTIME, 'timeticks-value', 0),
        (IP_ADDRESS, 'ipAddress-value', b'\x7f\x00\x00\x01'),
        (SYS_DESCR, 'number', -129),
    ], 2)


def snmp2c_trap(pdu):
    pdu_fields(pdu, 99, [
        (SYS_UPTIME, 'timeticks-value', 4294967295),
        ('1.3.6.1.6.3.1.1.4.1.0', 'object', '1.3.6.1.6.3.1.1.5.3'),
    ], 2)


MESSAGES = [
    ('ldap-bind-request', lambda: ldap_message(1, 'bindRequest', bind_request)),
    ('ldap-bind-response', lambda: ldap_message(1, 'bindResponse', bind_response)),
    ('ldap-search-request', lambda: ldap_message(2, 'searchRequest', search_request)),
    ('ldap-search-result-entry', lambda: ldap_message(2, 'searchResEntry', search_result_entry)),
    ('ldap-search-result-done', lambda: ldap_message(2, 'searchResDone', search_result_done)),
    ('ldap-modify-request', lambda: ldap_message(300, 'modifyRequest', modify_request)),
    ('snmp1-get-request', lambda: snmp1('get-request', lambda pdu: pdu_fields(pdu, 1, [(SYS_DESCR, 'empty', None)], 1))),
    ('snmp1-get-response', lambda: snmp1('get-response', snmp1_response)),
    ('snmp1-trap', lambda: snmp1('trap', snmp1_trap)),
    ('snmp2c-get-request', lambda: snmp2c('get-request', snmp2c_get)),
    ('snmp2c-response', lambda: snmp2c('response', snmp2c_response)),
    ('snmp2c-trap', lambda: snmp2c('snmpV2-trap', snmp2c_trap)),
]


# --- Reading -----------------------------------------------------------------

def text(value):
    """A value as the summary shows it: names of CHOICE alternatives and
    SEQUENCE components with their values, in order."""
    if isinstance(value, univ.Choice):
        name = value.getName()
        return '%s:%s' % (name, text(value.getComponent()))
    if isinstance(value, (univ.Sequence, univ.Set)):
        parts = []
        for name in value:
            component = value[name]
            if component.isValue:
                parts.append('%s=%s' % (name, text(component)))
        return '{%s}' % ' '.join(parts)
    if isinstance(value, (univ.SequenceOf, univ.SetOf)):
        return '[%s]' % ' '.join(text(v) for v in value)
    if isinstance(value, univ.Null):
        return 'null'
    if isinstance(value, univ.OctetString):
        data = value.asOctets()
        if all(32 <= b < 127 for b in data):
            return repr(data.decode('ascii'))
        return '0x' + data.hex()
    if isinstance(value, univ.Boolean):
        return 'true' if value else 'false'
    if isinstance(value, univ.ObjectIdentifier):
        return str(value)
    return str(int(value))


def read(kind, der):
    schema = {'ldap': LDAPMessage(), 'snmp1': Message1(), 'snmp2c': rfc1901.Message()}[kind]
    value, rest = decoder.decode(der, asn1Spec=schema)
    assert not rest, 'bytes after the message'
    assert encoder.encode(value) == der, 'pyasn1 encodes it otherwise'
    if kind == 'snmp2c':
        pdus, rest = decoder.decode(value['data'].asOctets(), asn1Spec=rfc1905.PDUs())
        assert not rest, 'bytes after the PDU'
        return 'version=%d community=%s data=%s' % (int(value['version']), text(value['community']), text(pdus))
    return text(value)


def main():
    if sys.argv[1:] == ['write']:
        for name, make in MESSAGES:
            print(name, encoder.encode(make()).hex())
    elif len(sys.argv) == 4 and sys.argv[1] == 'read':
        print(read(sys.argv[2], bytes.fromhex(sys.argv[3])))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
