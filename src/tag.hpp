// Tag numbers, tagging modes and tags: read from attribute strings, written
// as runtime expressions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asn1_type.hpp"
#include "syntax/token.hpp"

namespace tavrin {

struct Hole;

// A tag number: 0 to 30 for a `context_specific` key, any 32-bit number
// for `application` and `private`. Only the parsers make one.
class TagNumber {
public:
    // An optional single `+`, then ASCII digits (leading zeros allowed), at
    // most 30; nothing else.
    static Parsed<TagNumber> from_str(std::string_view text);
    // The same syntax, at most 4294967295.
    static Parsed<TagNumber> from_str_any(std::string_view text);

    std::uint32_t value() const { return value_; }
    std::string to_string() const { return std::to_string(value_); }
    // `::tavrin::TagNumber::N{n}` for 0 to 30, `::tavrin::TagNumber::new({n})`
    // above; made once per thread.
    const TokenStream& to_tokens() const;

    bool operator==(const TagNumber& other) const { return value_ == other.value_; }

private:
    explicit TagNumber(std::uint32_t v) : value_(v) {}
    std::uint32_t value_;
};

enum class TagMode { Explicit, Implicit };

inline TagMode default_tag_mode() { return TagMode::Explicit; }
// "EXPLICIT", "explicit", "IMPLICIT" or "implicit", exactly.
Parsed<TagMode> tag_mode_from_str(std::string_view text);
// `::tavrin::TagMode::Explicit` or `::tavrin::TagMode::Implicit`, made once
// per thread.
const TokenStream& to_tokens(TagMode mode);

// The class of a tag that the attributes write: `context_specific`,
// `application` or `private`.
enum class TagClass { ContextSpecific, Application, Private };

// The key that writes a tag of this class.
const char* class_key(TagClass cls);
// The runtime's name of the class, as a variant of its `Tag` and `Class`
// (`ContextSpecific`, `Application`, `Private`).
Token class_ident(TagClass cls);
// `::tavrin::Class::{name}`, made once per thread.
const TokenStream& to_tokens(TagClass cls);

// The tag of a field or variant: a type keyword's universal tag, or a tag of
// a class that the attributes write.
struct Tag {
    enum class Kind { Universal, ContextSpecific, Application, Private };
    Kind kind;
    Asn1Type universal;  // Universal
    bool constructed;    // the others
    TagNumber number;    // the others

    static Tag Universal(Asn1Type type);
    static Tag ContextSpecific(bool constructed, TagNumber number);
    static Tag OfClass(TagClass cls, bool constructed, TagNumber number);

    // The class, for the kinds other than `Universal`.
    TagClass tag_class() const;

    // `::tavrin::Tag::{Class} { constructed: .., number: .., }` or the
    // keyword's tag; made once per thread.
    const TokenStream& to_tokens() const;
};

// The value encoder of a type with an EXPLICIT tag of its own, whose
// `ExplicitInner` the derive writes: its content is that whole inner element.
// `holes` name `impl_generics`, `ident`, `type_generics` and `where_clause`.
void explicit_own_tag_encoder_into(TokenStream& out, const Vec<Hole>& holes);

}  // namespace tavrin
