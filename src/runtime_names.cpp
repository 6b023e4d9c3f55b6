#include "runtime_names.hpp"

namespace tavrin {

// Traits, types and modules of the runtime that generated code names.
static constexpr std::string_view kItems[] = {
    // traits
    "Decode", "DecodeValue", "Encode", "EncodeValue", "EncodeRef", "Reader", "Writer", "Sequence", "Choice", "Tagged",
    "FixedTag", "ValueOrd", "DerOrd",
    // the tags that types decode, for the check of ambiguous definitions
    "DecodeTags", "DecodeTagsOf", "DecodeTagsFallback", "TagSet", "TagClash",
    // the check of a decoded DEFAULT component
    "reject_default", "reject_default_tagged",
    // the decoders that tell an error the component it arose in
    "decode_fields", "decode_choice",
    // types
    "Result", "Error", "ErrorKind", "Header", "Length", "Tag", "TagNumber", "TagMode", "Class",
    // the check of a field written `Option<..>` that lacks `optional`
    "RequiredField", "RequiredFieldFallback",
    // the module of ASN.1 types, and the helpers that field code calls
    "asn1", "field",
};

std::optional<std::string> runtime_path(std::string_view name) {
    std::string root = "::" + std::string(kRuntimeCrate);
    if (name == "rt") return root;
    if (name == "rt_unrooted") return std::string(kRuntimeCrate);
    for (std::string_view item : kItems) {
        if (item == name) return root + "::" + std::string(item);
    }
    return std::nullopt;
}

}  // namespace tavrin
