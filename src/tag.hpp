// Tag numbers, tagging modes and tags: read from attribute strings, written
// as runtime expressions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asn1_type.hpp"
#include "syntax/token.hpp"

namespace tavrin {

// The number of a context-specific tag, 0 to 30. Only `from_str` makes one.
class TagNumber {
public:
    // An optional single `+`, then ASCII digits (leading zeros allowed), at
    // most 30; nothing else.
    static Parsed<TagNumber> from_str(std::string_view text);

    std::uint8_t value() const { return value_; }
    std::string to_string() const { return std::to_string(value_); }
    // `::tavrin::TagNumber::N{n}`, made once per thread.
    const TokenStream& to_tokens() const;

    bool operator==(const TagNumber& other) const { return value_ == other.value_; }

private:
    explicit TagNumber(std::uint8_t v) : value_(v) {}
    std::uint8_t value_;
};

enum class TagMode { Explicit, Implicit };

inline TagMode default_tag_mode() { return TagMode::Explicit; }
// "EXPLICIT", "explicit", "IMPLICIT" or "implicit", exactly.
Parsed<TagMode> tag_mode_from_str(std::string_view text);
// `::tavrin::TagMode::Explicit` or `::tavrin::TagMode::Implicit`, made once
// per thread.
const TokenStream& to_tokens(TagMode mode);

// The tag of a field or variant: a type keyword's universal tag, or a
// context-specific tag.
struct Tag {
    enum class Kind { Universal, ContextSpecific };
    Kind kind;
    Asn1Type universal;  // Universal
    bool constructed;    // ContextSpecific
    TagNumber number;    // ContextSpecific

    static Tag Universal(Asn1Type type);
    static Tag ContextSpecific(bool constructed, TagNumber number);

    // Made once per thread.
    const TokenStream& to_tokens() const;
};

}  // namespace tavrin
