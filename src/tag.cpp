#include "tag.hpp"

#include "syntax/error.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Parsed<TagNumber> TagNumber::from_str(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return ParseError{};
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return ParseError{};
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return ParseError{};  // not an 8-bit number
    }
    if (value > 30) return ParseError{};
    return TagNumber(static_cast<std::uint8_t>(value));
}

// The emitters name the few tags and tag numbers there are over and over:
// each is quoted once per thread (where its texts live) and kept.
const TokenStream& TagNumber::to_tokens() const {
    if (value_ > 30) throw InvariantError("tag number out of range: " + to_string());
    static thread_local TokenStream made[31];
    TokenStream& tokens = made[value_];
    if (!tokens.empty()) return tokens;
    static const char* const kNames[] = {"N0",  "N1",  "N2",  "N3",  "N4",  "N5",  "N6",  "N7",
                                         "N8",  "N9",  "N10", "N11", "N12", "N13", "N14", "N15",
                                         "N16", "N17", "N18", "N19", "N20", "N21", "N22", "N23",
                                         "N24", "N25", "N26", "N27", "N28", "N29", "N30"};
    Token n;  // a literal's text needs no interning
    n.kind = TokenKind::Ident;
    n.text = kNames[value_];
    tokens = quote("@TagNumber::$n"_tpl, {{"n", n}});
    return tokens;
}

Parsed<TagMode> tag_mode_from_str(std::string_view text) {
    if (text == "EXPLICIT" || text == "explicit") return TagMode::Explicit;
    if (text == "IMPLICIT" || text == "implicit") return TagMode::Implicit;
    return ParseError{};
}

const TokenStream& to_tokens(TagMode mode) {
    static thread_local TokenStream made[2];
    TokenStream& tokens = made[mode == TagMode::Explicit ? 0 : 1];
    if (tokens.empty()) tokens = quote(mode == TagMode::Explicit ? "@TagMode::Explicit" : "@TagMode::Implicit");
    return tokens;
}

Tag Tag::Universal(Asn1Type type) {
    return Tag{Kind::Universal, type, false, TagNumber::from_str("0").value()};
}

Tag Tag::ContextSpecific(bool constructed, TagNumber number) {
    return Tag{Kind::ContextSpecific, Asn1Type::BitString, constructed, number};
}

const TokenStream& Tag::to_tokens() const {
    if (kind == Kind::Universal) return asn1_type_tag(universal);
    static thread_local TokenStream made[2][31];
    TokenStream& tokens = made[constructed ? 1 : 0][number.value() % 31];
    if (tokens.empty()) {
        tokens = quote("@Tag::ContextSpecific { constructed: $constructed, number: $number, }"_tpl,
                       {{"constructed", make_ident(constructed ? "true" : "false")}, {"number", number.to_tokens()}});
    }
    return tokens;
}

}  // namespace tavrin
