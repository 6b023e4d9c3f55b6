/*
 * Derives DER value decoding and encoding for an enum by way of the integer type named in its
 * `#[repr]`. `DeriveEnumerated::new_` checks the item and keeps the enum's name, that integer
 * type, the variants and the choice between ENUMERATED and INTEGER; the first failing check ends
 * it with a compile error. `to_tokens` then writes four impls from that model. They lean on each
 * other: the generated decoder reads the integer and hands it to the generated `TryFrom`, while
 * the encoder casts the enum back to the same integer type.
 */
#include "enumerated.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "attributes.hpp"
#include "syntax/generics.hpp"
#include "syntax/literal.hpp"
#include "syntax/quote.hpp"

namespace tavrin {
namespace {

// The integer types an ENUMERATED can be represented by: the runtime decodes
// and encodes each of them, and they all convert losslessly from the
// discriminants the compiler accepts for them.
constexpr std::string_view kReprs[] = {"u8", "u16", "u32"};

// `["u8", "u16", "u32"]`, as the messages show the list.
std::string allowed_reprs() {
    std::string out = "[";
    for (std::string_view r : kReprs) {
        // The opening bracket alone makes the size 1, so the first name gets no separator.
        if (out.size() > 1) out += ", ";
        out += '"';
        out += r;
        out += '"';
    }
    return out + "]";
}

bool is_allowed_repr(std::string_view name) {
    for (std::string_view r : kReprs)
        if (r == name) return true;
    return false;
}

// The one identifier inside `#[repr(...)]`, or nothing when the arguments
// are anything else.
std::optional<Token> repr_argument(const Attribute& attribute) {
    if (attribute.style != AttrStyle::List || attribute.delim == Delim::None) return std::nullopt;
    const Token* p = attribute.args.begin;
    const Token* end = attribute.args.end;
    // `parse_path` moves `p` past what it reads. With `C, u8` the comma is left over, so `p !=
    // end` refuses the list; a path such as `a::b` is refused by its size.
    Result<TokenRange> path = parse_path(&p, end);
    if (!path || p != end || path->size() != 1) return std::nullopt;
    const Token& ident = *path->begin;
    // Keywords that may start a path are still no identifier.
    for (std::string_view kw : {"self", "Self", "super", "crate"})
        if (ident.text == kw) return std::nullopt;
    return ident;
}

// The discriminant's integer literal: the expression must be that literal
// alone. A literal passed through a `macro_rules!` fragment arrives wrapped
// in an invisible group, which is looked through.
std::optional<Token> integer_literal(TokenRange expr) {
    const Token* lit = nullptr;
    if (expr.size() == 1) {
        lit = expr.begin;
    } else if (expr.size() == 3 && expr.begin[0].is_open(Delim::None) && expr.begin[2].is_close()) {
        lit = expr.begin + 1;
    } else {
        // `-1` in source is two tokens and ends here, as does `1 + 2`, whose three tokens don't
        // start with an invisible group.
        return std::nullopt;
    }
    if (lit->kind != TokenKind::Literal) return std::nullopt;
    // A literal token can carry a sign when another macro made it; `-1` is
    // no literal expression in source either.
    if (!lit->text.empty() && lit->text[0] == '-') return std::nullopt;
    // Parsing only settles the kind of literal, which keeps out strings, floats and the like. The
    // token is returned as written, so `0x10` is still `0x10` in the generated match arm.
    std::optional<Literal> parsed = parse_literal(lit->text);
    if (!parsed || parsed->kind != LiteralKind::Integer) return std::nullopt;
    return *lit;
}

}  // namespace

Result<EnumeratedVariant> EnumeratedVariant::new_(const Variant& variant) {
    for (const Attribute& attribute : variant.attrs) {
        if (attribute.path_is("asn1")) {
            return error_over(attribute.range(), "`asn1` attribute is not allowed on fields of `Enumerated` types");
        }
    }
    // Implicit discriminants are not counted up: in `A = 1, B` the variant `B` is an error.
    if (!variant.discriminant) {
        return error_over(variant.tokens, "`Enumerated` variant has no discriminant");
    }
    std::optional<Token> literal = integer_literal(*variant.discriminant);
    if (!literal) return error_over(*variant.discriminant, "invalid discriminant for `Enumerated`");
    return EnumeratedVariant{variant.ident, *literal};
}

TokenStream EnumeratedVariant::to_try_from_tokens() const {
    TokenStream out;
    try_from_into(out);
    return out;
}

// `B = 2` gives `2 => Ok(Self::B),`. The discriminant stands as a pattern here, where an
// expression such as `1 + 1` could not, hence the demand for a lone literal.
void EnumeratedVariant::try_from_into(TokenStream& out) const {
    quote_into(out, "$discriminant => Ok(Self::$ident),"_tpl, {{"discriminant", discriminant}, {"ident", ident}});
}

Result<DeriveEnumerated> DeriveEnumerated::new_(DeriveItem item) {
    if (item.kind != ItemKind::Enum) {
        return error_at(item.ident, "can't derive `Enumerated` on this type: only `enum` types are allowed");
    }
    std::optional<Token> repr;
    // Without a `type` key the enum is ENUMERATED.
    bool integer = false;
    for (const Attribute& attribute : item.attrs) {
        if (attribute.path_is("asn1")) {
            Result<Vec<AttrNameValue>> pairs = AttrNameValue::parse_attribute(attribute);
            // Only the message of the parse error is kept; its position becomes the whole
            // attribute.
            if (!pairs) return error_over(attribute.range(), pairs.error().message);
            // Other keys are accepted and mean nothing here; the last `type` wins.
            for (const AttrNameValue& pair : pairs.value()) {
                if (!pair.is("type")) continue;
                if (pair.value_string == "ENUMERATED") {
                    integer = false;
                } else if (pair.value_string == "INTEGER") {
                    integer = true;
                } else {
                    return error_at(pair.value, "`type = \"" + std::string(pair.value_string) + "\"` is unsupported");
                }
            }
        } else if (attribute.path_is("repr")) {
            // A second `#[repr]` is refused even if it repeats the first, since `repr` is already
            // set by then.
            if (repr) return error_over(attribute.range(), "multiple `#[repr]` attributes encountered on `Enumerated`");
            std::optional<Token> ident = repr_argument(attribute);
            if (!ident) return error_over(attribute.range(), "error parsing `#[repr]` attribute");
            if (!is_allowed_repr(ident->text)) {
                return error_over(attribute.range(), "invalid `#[repr]` type: allowed types are " + allowed_reprs());
            }
            repr = std::move(ident);
        }
    }
    Vec<EnumeratedVariant> variants;
    variants.reserve(item.variants.size());
    for (const Variant& variant : item.variants) {
        TVR_ASSIGN(EnumeratedVariant v, EnumeratedVariant::new_(variant));
        variants.push_back(std::move(v));
    }
    // Tested after the variants, so an enum with both a bad variant and no `#[repr]` reports the
    // variant.
    if (!repr) {
        return error_at(item.ident, "no `#[repr]` attribute on enum: must be one of " + allowed_reprs());
    }
    return DeriveEnumerated{item.ident, *repr, std::move(variants), integer};
}

TokenStream DeriveEnumerated::to_tokens() const {
    TokenStream lifetime = default_lifetime();
    // The tag goes into both the `FixedTag` constant and the error for an unknown number, so the
    // two agree.
    TokenStream tag = quote(integer ? "@Tag::Integer" : "@Tag::Enumerated");
    auto arms = [&](TokenStream& out) {
        for (const EnumeratedVariant& variant : variants) variant.try_from_into(out);
    };
    Vec<Hole> holes = {
        {"ident", ident}, {"repr", repr}, {"lifetime", lifetime}, {"tag", tag}, Hole::lazy("arms", arms)};
    TokenStream out;
    out.reserve(variants.size() * 6 + 180);
    // The `try_into` here resolves to the `TryFrom` impl written last, so neither can be dropped
    // alone. A number that no variant has passes the integer decoder and fails at that conversion.
    quote_into(out,
               "#[automatically_derived] impl<$lifetime> @DecodeValue<$lifetime> for $ident {"
               "    fn decode_value<R: @Reader<$lifetime>>(reader: &mut R, header: @Header) -> @Result<Self> {"
               "        <$repr as @DecodeValue>::decode_value(reader, header)?.try_into()"
               "    }"
               "}"_tpl,
               holes);
    // Length and content come from the same cast, which keeps them consistent. Casting `*self`
    // takes the enum by value, so the deriving enum must be `Copy`.
    quote_into(out,
               "#[automatically_derived] impl @EncodeValue for $ident {"
               "    fn value_len(&self) -> @Result<@Length> {"
               "        @EncodeValue::value_len(&(*self as $repr))"
               "    }"
               "    fn encode_value(&self, encoder: &mut impl @Writer) -> @Result<()> {"
               "        @EncodeValue::encode_value(&(*self as $repr), encoder)"
               "    }"
               "}"_tpl,
               holes);
    quote_into(out, "#[automatically_derived] impl @FixedTag for $ident { const TAG: @Tag = $tag; }"_tpl, holes);
    // The `_` arm makes the match exhaustive, since the variants seldom cover the whole integer
    // type. For an enum without variants it is the sole arm, and every number is an error.
    quote_into(out,
               "#[automatically_derived] impl TryFrom<$repr> for $ident {"
               "    type Error = @Error;"
               "    fn try_from(n: $repr) -> @Result<Self> {"
               "        match n { $arms _ => Err($tag.value_error()) }"
               "    }"
               "}"_tpl,
               holes);
    return out;
}

}  // namespace tavrin
