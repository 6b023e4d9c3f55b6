// The ASN.1 types a field or variant can name with `type = "..."`, and the
// runtime code that stands for each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "syntax/token.hpp"

namespace tavrin {

// The failure of the vocabulary's string parsers. It carries nothing: the
// attribute reader reports its own message.
struct ParseError {};

// A parsed value or a ParseError.
template <typename T>
class Parsed {
public:
    Parsed(T value) : value_(std::move(value)) {}
    Parsed(ParseError) {}
    bool ok() const { return value_.has_value(); }
    const T& value() const { return *value_; }

private:
    std::optional<T> value_;
};

enum class Asn1Type {
    BitString,
    Ia5String,
    GeneralizedTime,
    OctetString,
    PrintableString,
    TeletexString,
    VideotexString,
    UtcTime,
    Utf8String,
};

// The type whose keyword is exactly `text` ("UTF8String", "BIT STRING", ...).
Parsed<Asn1Type> asn1_type_from_str(std::string_view text);

std::string_view keyword(Asn1Type type);
// Its universal tag number (12 for UTF8String).
std::uint32_t universal_number(Asn1Type type);

// `::tavrin::Tag::Utf8String`, made once per thread.
const TokenStream& asn1_type_tag(Asn1Type type);
// `::tavrin::asn1::Utf8StringRef`, made once per thread.
const TokenStream& asn1_type_path(Asn1Type type);
// `{type_path}::decode(reader)?`
TokenStream asn1_type_decoder(Asn1Type type);
// `{type_path}::new({binding})?` or `{type_path}::try_from({binding})?`
TokenStream asn1_type_encoder(Asn1Type type, const TokenStream& binding);

// The same, appended to `out`.
void asn1_type_decoder_into(TokenStream& out, Asn1Type type);
void asn1_type_encoder_into(TokenStream& out, Asn1Type type, TokenRange binding);

// `asn1_type_encoder` of a borrow of the value that `out` holds from `start`
// on, in place.
void wrap_asn1_type_borrow_encoder_tail(Asn1Type type, TokenStream& out, std::size_t start);

// The same for an `Option` that `binding` denotes: an `Option` of the
// runtime type, each present value converted from a borrow of it.
TokenStream asn1_type_optional_encoder(Asn1Type type, const TokenStream& binding);
// The same, in place.
void wrap_asn1_type_optional_encoder(Asn1Type type, TokenStream& binding);
// The same for the binding that `out` holds from `start` on.
void wrap_asn1_type_optional_encoder_tail(Asn1Type type, TokenStream& out, std::size_t start);

}  // namespace tavrin
