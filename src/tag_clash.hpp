// Ambiguous definitions: two alternatives of a CHOICE with one tag, or an
// OPTIONAL or DEFAULT field of a SEQUENCE whose tag a later field of its run
// (up to and including the next required field) can also have. Either way
// the decoder would take one component for the other.
//
// Tags count by class and number, not by the constructed bit, as in ASN.1;
// the decoders agree (a context-specific element with a field's number but
// the other constructed bit is an error, not that field's absence).
//
// Where both tags are written in the attributes (a `context_specific`
// number, a `type` keyword), a clash is an error of the derive. Where a tag
// comes from a Rust type, only the compiler knows it: the check is emitted
// as a constant whose evaluation fails, in the user's crate, at the second
// component's name. It reads the runtime's `DecodeTags` of each type, which
// is empty (never clashing) for types that declare no tags. Items with type
// or const parameters get no emitted check, since their field types are only
// known where they are used.
#pragma once

#include <optional>

#include "choice/variant.hpp"
#include "sequence/field.hpp"
#include "syntax/item.hpp"

namespace tavrin {

struct TagClashCheck {
    // A component as the check sees it.
    struct Component {
        Token ident;
        const char* presence;     // "OPTIONAL", "DEFAULT", or null when required
        std::optional<Tag> tag;   // known when the derive runs
        // Otherwise from a type: the field's, or the alternative's path.
        bool nameable;            // a free constant can name the type
        TokenStream type;         // the type as the constant names it, for components of `checks`
    };
    // A component whose tag the compiler compares with those of the
    // components `from` to `second - 1` before it, and reports the first
    // that it shares.
    struct Check {
        std::size_t from, second;
    };

    bool choice = false;
    bool generic = false;            // type or const parameters: nothing emitted
    Vec<Component> components;
    Vec<Check> checks;       // in order of `second`: what the user's crate compares

    // The check of a struct's fields, or the first clash of tags that the
    // attributes fix, at the later field's name.
    static Result<TagClashCheck> sequence(const Generics& generics, const Vec<SequenceField>& fields);
    // Likewise for an enum's alternatives.
    static Result<TagClashCheck> choice_of(const Generics& generics, const Vec<ChoiceVariant>& variants);

    // The constant that makes the comparisons of `checks`; nothing without
    // checks. One comparison a component, so that it grows with the
    // components, not with their pairs.
    TokenStream to_tokens() const;
    // The same, appended to `out`.
    void into(TokenStream& out) const;
};

// A CHOICE's tags for its `DecodeTags`, appended to `out`: the union of its
// alternatives' tag expressions.
void tag_set_union_into(TokenStream& out, const Vec<TokenRange>& tags);

// Whether `type` is written as `Option<...>` (possibly `std::option::` or
// `core::option::`), which decodes as absent when the next tag is not its
// own.
bool is_option_type(TokenRange type);

}  // namespace tavrin
