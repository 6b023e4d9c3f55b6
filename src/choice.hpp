// `#[derive(Choice)]`: an enum whose variants each wrap one value as an
// ASN.1 CHOICE, the variant picked by the tag of the next element.
#pragma once

#include <optional>
#include <vector>

#include "choice/variant.hpp"
#include "syntax/generics.hpp"
#include "syntax/item.hpp"
#include "tag_clash.hpp"

namespace tavrin {

struct DeriveChoice {
    Token ident;
    Generics generics;  // as declared; the headers are formed by `choice_generics`
    std::vector<ChoiceVariant> variants;
    TagClashCheck tag_clash = {};  // alternatives of one tag

    static Result<DeriveChoice> new_(DeriveItem item);

    // The CHOICE marker with its tag test, the decoder, the value encoder
    // and the tag accessor.
    TokenStream to_tokens() const;
};

}  // namespace tavrin
