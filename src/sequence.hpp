// `#[derive(Sequence)]`: a struct with named fields as an ASN.1 SEQUENCE.
#pragma once

#include <optional>

#include "sequence/field.hpp"
#include "syntax/item.hpp"
#include "tag_clash.hpp"

namespace tavrin {

struct DeriveSequence {
    Token ident;
    Generics generics;
    Vec<SequenceField> fields;
    TagClashCheck tag_clash = {};  // fields that the decoder could not tell apart
    // The struct's own tag, always constructed: in place of the SEQUENCE tag
    // (IMPLICIT), or around the SEQUENCE (EXPLICIT, `explicit_own_tag`).
    std::optional<Tag> own_tag = std::nullopt;
    bool explicit_own_tag = false;

    static Result<DeriveSequence> new_(DeriveItem item);

    // The value decoder, the value encoder and the SEQUENCE marker (or the
    // fixed tag of a struct with a tag of its own).
    TokenStream to_tokens() const;
};

// The derive's entry point: parse `input`, build the model, emit its tokens,
// or the compile error of the first stage that fails.
TokenStream derive_sequence(const TokenStream& input);

}  // namespace tavrin
