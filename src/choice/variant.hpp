// One variant of an enum that derives `Choice`: one alternative of the
// CHOICE, its tag, and its arm in each of the generated `match` constructs.
#pragma once

#include <optional>
#include <utility>

#include "attributes.hpp"
#include "syntax/item.hpp"
#include "tag.hpp"

namespace tavrin {

// Where a variant's tag comes from: its attributes (a context-specific tag
// or a type keyword's universal tag), or else the `FixedTag` of the type it
// wraps, named by that type's path.
class TagOrPath {
public:
    explicit TagOrPath(Tag tag) : tag_(tag) {}
    explicit TagOrPath(TokenRange path) : path_(path) {}

    // The path of the variant's single field type, or "no #[asn1(type=...)]
    // specified for enum variant" at the variant's name when the variant is
    // not a one-field tuple variant or its type is not written as a path.
    static Result<TagOrPath> try_from(const Variant& variant);

    const Tag* tag() const { return tag_ ? &*tag_ : nullptr; }
    // Views the variant's type in the input, as the item does.
    const TokenRange* path() const { return tag_ ? nullptr : &path_; }

    // The tag as an expression that also serves as a pattern:
    // `::tavrin::Tag::...` or `<{path} as ::tavrin::FixedTag>::TAG`.
    TokenStream to_tokens() const;
    // The same, appended to `out`.
    void into(TokenStream& out) const;

private:
    std::optional<Tag> tag_;  // else the path
    TokenRange path_;
};

struct ChoiceVariant {
    Token ident;
    FieldAttrs attrs;
    TagOrPath tag;  // an EXPLICIT context-specific tag is always constructed

    static Result<ChoiceVariant> new_(const Variant& variant, const TypeAttrs& type_attrs);

    // The arms of the decoder, value encoder and tag accessor;
    // each ends in a comma.
    // `guarded`: the tag is matched by a guard (`tag if tag == {tag}`), as a
    // constant that depends on the enum's parameters cannot be a pattern.
    TokenStream to_decode_tokens(bool guarded = false) const;
    TokenStream to_encode_value_tokens() const;
    TokenStream to_tagged_tokens() const;
    // The same, appended to `out`.
    void decode_into(TokenStream& out, bool guarded = false) const;
    void encode_value_into(TokenStream& out) const;
    void tagged_into(TokenStream& out) const;
};

// Whether `type` (a field's type as written) is a path type, such as `Foo`,
// `a::B<'x, T>`, `<T as Trait>::Assoc` or `Box<dyn Fn() -> u8>`; a reference,
// slice, array, tuple, trait object, macro or `fn` type is not. Returns the
// path's tokens, empty when there is none. Invisible groups around the whole
// type (from `macro_rules!` fragments) are seen through. A qualified path
// keeps its `<T as Trait>`: `Trait::Assoc` alone names no type.
TokenRange path_type(TokenRange type);

}  // namespace tavrin
