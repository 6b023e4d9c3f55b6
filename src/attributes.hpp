// The `asn1(...)` helper attribute: its syntax, the item-level and the field-
// and variant-level settings, and the decode and encode expressions that a
// field's settings call for.
#pragma once

#include <optional>
#include <string>

#include "asn1_type.hpp"
#include "syntax/error.hpp"
#include "syntax/item.hpp"
#include "tag.hpp"

namespace tavrin {

// One `name = "value"` pair of an `asn1(...)` attribute.
// Its parts view the attribute's tokens in the input.
struct AttrNameValue {
    TokenRange name;                // a path; `type` is kept as a one-identifier path
    Token value;                    // the string literal itself
    std::string_view value_string;  // its value, escapes resolved: a view of the literal's body, or interned

    // Appends the pairs of every `asn1` attribute in `attributes`, in order.
    // Errors of the attribute syntax are reported over the whole attribute.
    static Status from_attributes(AttrList attributes, Vec<AttrNameValue>& list);
    // The pairs of one `asn1` attribute; its path is not looked at.
    static Result<Vec<AttrNameValue>> parse_attribute(const Attribute& attribute);
    // Reads one pair at `*pos`, advancing it.
    static Result<AttrNameValue> parse(const Token** pos, const Token* end);

    // True when the name is exactly the single identifier `key`.
    bool is(std::string_view key) const;

    // Absent (nullopt) when the name is not `key`; the converted value; or
    // "error parsing attribute" at the name when the value does not convert.
    Result<std::optional<TagNumber>> parse_tag_number(std::string_view key) const;
    Result<std::optional<TagMode>> parse_tag_mode(std::string_view key) const;
    Result<std::optional<Asn1Type>> parse_asn1_type(std::string_view key) const;
    Result<std::optional<bool>> parse_bool(std::string_view key) const;
    std::optional<std::string> parse_string(std::string_view key) const;

    Error error(std::string message) const { return error_over(name, std::move(message)); }
};

// A tag that a struct or enum gives itself, of a class and number.
struct OwnTag {
    TagClass tag_class;
    TagNumber number;
};

// Settings written on the struct or enum itself.
struct TypeAttrs {
    TagMode tag_mode = TagMode::Explicit;
    // `application`, `private` or `context_specific` on the item: the tag
    // that the type's encoding starts with wherever it is used untagged.
    std::optional<OwnTag> own_tag;

    static Result<TypeAttrs> parse(AttrList attributes);
};

enum class PresentDefault { Take, Reject };

// `{present}`, an `Option` of what was decoded, with the default of
// `default_fn` in place of `None`; under `Reject`, a present value equal to
// the default fails with the runtime's `DefaultEncoded` error (the runtime's
// `reject_default` checks it, `reject_default_tagged` for a context-specific
// element, whose value it gives). The value is `{binding}.{field}` when
// `field` is given, else what was decoded itself; the default is called inside closures, so that
// a function whose value outlives the field's lifetime still coerces to the
// field's type.
// Written in place: the `present` expression is what `out` holds from
// `start` on. `binding` and `field` are texts in constant storage.
void default_or_present_tail(TokenStream& out, std::size_t start, std::string_view binding, std::string_view field,
                             const TokenStream& default_fn, PresentDefault rule);

// Settings of one field or variant.
struct FieldAttrs {
    // The number of the tag that `context_specific`, `application` or
    // `private` gives, of class `tag_class`. (Named after the first of them,
    // which every check of a written tag reads.)
    std::optional<TagNumber> context_specific;
    TagClass tag_class = TagClass::ContextSpecific;
    std::optional<TokenStream> default_fn;  // the `default` path; every token has the literal's span
    bool extensible = false;
    bool optional = false;
    TagMode tag_mode = TagMode::Explicit;
    std::optional<Asn1Type> asn1_type;
    bool constructed = false;

    static Result<FieldAttrs> parse(AttrList attributes, const TypeAttrs& type_attrs);

    // A tag of a class other than context-specific.
    bool other_class() const { return context_specific && tag_class != TagClass::ContextSpecific; }
    // OPTIONAL, or DEFAULT.
    bool is_optional() const { return optional || default_fn.has_value(); }

    // The field's tag: none, a tag, or an error when it is IMPLICIT without a
    // tag number (reported at the derive's call site).
    Result<std::optional<Tag>> tag() const;

    // The expression that decodes the value from `reader`. A DEFAULT
    // field's present value is taken as it is (a CHOICE alternative is
    // always written), or rejected when it equals the default (a SEQUENCE
    // component, which DER then leaves out).
    TokenStream decoder(PresentDefault present = PresentDefault::Take) const;
    // The same, appended to `out`.
    void decoder_into(TokenStream& out, PresentDefault present = PresentDefault::Take) const;
    // The expression that encodes `binding` into `encoder`.
    TokenStream value_encode(const TokenStream& binding) const;
    // The same, appended to `out`.
    void value_encode_into(TokenStream& out, TokenRange binding) const;
};

// Reads a path from `*pos` as an attribute name or a `default` path is read:
// an optional leading `::`, then identifiers separated by `::`, each possibly
// with generic arguments. The path is the tokens read, from `*pos` on. On
// failure `*pos` stays where reading stopped.
Result<TokenRange> parse_path(const Token** pos, const Token* end);

}  // namespace tavrin
