// `#[derive(Choice)]`: an enum whose variants each wrap one value as an
// ASN.1 CHOICE, the variant picked by the tag of the next element.
#pragma once

#include <optional>

#include "choice/variant.hpp"
#include "syntax/generics.hpp"
#include "syntax/item.hpp"
#include "tag_clash.hpp"

namespace tavrin {

struct DeriveChoice {
    Token ident;
    Generics generics;  // as declared; the headers are formed by `choice_generics`
    Vec<ChoiceVariant> variants;
    TagClashCheck tag_clash = {};  // alternatives of one tag
    // The enum's own tag, always EXPLICIT (and so constructed) around the
    // alternative's element.
    std::optional<Tag> own_tag = std::nullopt;

    static Result<DeriveChoice> new_(DeriveItem item);

    // The CHOICE marker with its tag test, the decoder, the value encoder
    // and the tag accessor; for an enum with a tag of its own, the decoder
    // and encoder of the content under it and the fixed tag.
    TokenStream to_tokens() const;
};

// The derive's entry point: parse `input`, build the model, emit its tokens,
// or the compile error of the first stage that fails.
TokenStream derive_choice(const TokenStream& input);

}  // namespace tavrin
