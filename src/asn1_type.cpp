/*
 * Maps each ASN.1 type to the Rust tokens that name, decode and encode it, all driven by one
 * constant table. The tag and path getters quote a row's text on first use and then hand out a
 * per-thread cached stream. The decoder and encoder builders append that path to the output and
 * wrap it in a call, while the borrow and optional wrappers treat tokens already in the output as
 * the value. The forms that return a stream delegate to the in-place ones.
 */
#include "asn1_type.hpp"

#include "syntax/quote.hpp"

namespace tavrin {
namespace {

struct TypeInfo {
    Asn1Type type;
    std::string_view keyword;
    // The leading `@` stands for the runtime crate: `@Tag::Utf8String` is quoted as
    // `::tavrin::Tag::Utf8String`.
    const char* tag;        // under the runtime's `Tag`
    const char* type_path;  // under the runtime's `asn1` module
    bool try_from;          // built with `try_from` rather than `new`
    std::uint32_t number;   // its universal tag number
};

// In the order in which `from_str` tries the keywords.
constexpr TypeInfo kTypes[] = {
    {Asn1Type::BitString, "BIT STRING", "@Tag::BitString", "@asn1::BitStringRef", true, 3},
    {Asn1Type::Ia5String, "IA5String", "@Tag::Ia5String", "@asn1::Ia5StringRef", false, 22},
    {Asn1Type::GeneralizedTime, "GeneralizedTime", "@Tag::GeneralizedTime", "@asn1::GeneralizedTime", true, 24},
    {Asn1Type::OctetString, "OCTET STRING", "@Tag::OctetString", "@asn1::OctetStringRef", false, 4},
    {Asn1Type::PrintableString, "PrintableString", "@Tag::PrintableString", "@asn1::PrintableStringRef", false, 19},
    {Asn1Type::TeletexString, "TeletexString", "@Tag::TeletexString", "@asn1::TeletexStringRef", false, 20},
    {Asn1Type::VideotexString, "VideotexString", "@Tag::VideotexString", "@asn1::VideotexStringRef", false, 21},
    {Asn1Type::UtcTime, "UTCTime", "@Tag::UtcTime", "@asn1::UtcTime", true, 23},
    {Asn1Type::Utf8String, "UTF8String", "@Tag::Utf8String", "@asn1::Utf8StringRef", false, 12},
};

// Returns a reference into the table itself, never a copy, because `index_of` computes a position
// from its address. A new enumerator needs its own row, or it would get the BIT STRING one.
const TypeInfo& info(Asn1Type type) {
    for (const TypeInfo& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];  // unreachable: every value is in the table
}

}  // namespace

// The match is exact, case and inner space included: `utf8string` gives a ParseError.
Parsed<Asn1Type> asn1_type_from_str(std::string_view text) {
    for (const TypeInfo& t : kTypes)
        if (t.keyword == text) return t.type;
    return ParseError{};
}

std::string_view keyword(Asn1Type type) { return info(type).keyword; }

std::uint32_t universal_number(Asn1Type type) { return info(type).number; }

// Each type's tokens are quoted once per thread (where their texts live).
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// The row's offset in the table: 0 for BitString, 8 for Utf8String.
std::size_t index_of(Asn1Type type) { return static_cast<std::size_t>(&info(type) - kTypes); }

const TokenStream& asn1_type_tag(Asn1Type type) {
    static thread_local TokenStream made[kTypeCount];
    TokenStream& tokens = made[index_of(type)];
    // An empty stream marks a slot not yet quoted on this thread.
    if (tokens.empty()) tokens = quote(info(type).tag);
    return tokens;
}

const TokenStream& asn1_type_path(Asn1Type type) {
    static thread_local TokenStream made[kTypeCount];
    TokenStream& tokens = made[index_of(type)];
    if (tokens.empty()) tokens = quote(info(type).type_path);
    return tokens;
}

void asn1_type_decoder_into(TokenStream& out, Asn1Type type) {
    // Taken before the append, so that only the path is wrapped and earlier tokens in `out` stay
    // as they are.
    std::size_t start = out.size();
    append(out, asn1_type_path(type));
    wrap_tail(out, start, "type_path", "$type_path::decode(reader)?"_tpl);
}

TokenStream asn1_type_decoder(Asn1Type type) {
    TokenStream out;
    asn1_type_decoder_into(out, type);
    return out;
}

// `binding` is read only after the path has been appended, so it must not view tokens of `out`,
// which may move as it grows.
void asn1_type_encoder_into(TokenStream& out, Asn1Type type, TokenRange binding) {
    TemplateText text = info(type).try_from ? "$type_path::try_from($binding)?"_tpl : "$type_path::new($binding)?"_tpl;
    std::size_t start = out.size();
    append(out, asn1_type_path(type));
    wrap_tail(out, start, "type_path", text, {{"binding", binding}});
}

TokenStream asn1_type_encoder(Asn1Type type, const TokenStream& binding) {
    TokenStream out;
    asn1_type_encoder_into(out, type, TokenRange(binding));
    return out;
}

// Here the tail is the value and the path fills the hole: `x` becomes
// `::tavrin::asn1::Utf8StringRef::new(&x)?`.
void wrap_asn1_type_borrow_encoder_tail(Asn1Type type, TokenStream& out, std::size_t start) {
    TemplateText text =
        info(type).try_from ? "$type_path::try_from(&$value)?"_tpl : "$type_path::new(&$value)?"_tpl;
    wrap_tail(out, start, "value", text, {{"type_path", asn1_type_path(type)}});
}

TokenStream asn1_type_optional_encoder(Asn1Type type, const TokenStream& binding) {
    TokenStream out = binding;
    wrap_asn1_type_optional_encoder(type, out);
    return out;
}

// `as_ref()` turns the `Option` into one of a reference, so the generated code does not move the
// value out of the binding.
void wrap_asn1_type_optional_encoder_tail(Asn1Type type, TokenStream& out, std::size_t start) {
    // The runtime type's constructor, as a path: no closure for each field.
    TemplateText text = info(type).try_from ? "@field::convert_optional($binding.as_ref(), $type_path::try_from)?"_tpl
                                            : "@field::convert_optional($binding.as_ref(), $type_path::new)?"_tpl;
    wrap_tail(out, start, "binding", text, {{"type_path", asn1_type_path(type)}});
}

void wrap_asn1_type_optional_encoder(Asn1Type type, TokenStream& binding) {
    wrap_asn1_type_optional_encoder_tail(type, binding, 0);
}

}  // namespace tavrin
