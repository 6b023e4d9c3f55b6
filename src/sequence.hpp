// `#[derive(Sequence)]`: a struct with named fields as an ASN.1 SEQUENCE.
#pragma once

#include <vector>

#include "sequence/field.hpp"
#include "syntax/item.hpp"
#include "tag_clash.hpp"

namespace tavrin {

struct DeriveSequence {
    Token ident;
    Generics generics;
    std::vector<SequenceField> fields;
    TagClashCheck tag_clash = {};  // fields that the decoder could not tell apart

    static Result<DeriveSequence> new_(DeriveItem item);

    // The value decoder, the value encoder and the SEQUENCE marker.
    TokenStream to_tokens() const;
};

}  // namespace tavrin
