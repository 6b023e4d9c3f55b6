// One named field of a struct that derives `Sequence`: its decode statement
// and its encode expression.
#pragma once

#include "attributes.hpp"
#include "syntax/item.hpp"

namespace tavrin {

struct SequenceField {
    Token ident;
    FieldAttrs attrs;
    TokenRange field_type;  // views the input, as the item does

    static Result<SequenceField> new_(const Field& field, const TypeAttrs& type_attrs);

    // `let {ident} = {decoder};`, or `let {local} = ...` when the field's
    // name must not be bound there.
    TokenStream to_decode_tokens(const std::optional<Token>& local = std::nullopt) const;
    // The same, appended to `out`.
    void decode_into(TokenStream& out, const std::optional<Token>& local = std::nullopt) const;
    // An expression that the runtime can measure (`encoded_len`) and write (`encode`).
    TokenStream to_encode_tokens() const;
};

// Builds a field's decode expression, one step per setting.
class LowerFieldDecoder {
public:
    // `attrs` must outlive the builder.
    explicit LowerFieldDecoder(const FieldAttrs& attrs);
    void apply_asn1_type(bool optional);
    void apply_default(const TokenStream& default_fn, TokenRange field_type);
    TokenStream into_tokens(const Token& ident) &&;
    void into(TokenStream& out, const Token& ident) &&;

private:
    TokenStream& built();

    const FieldAttrs& attrs_;
    TokenStream decoder_;
    bool built_ = false;
};

// Builds a field's encode expression, one step per setting.
class LowerFieldEncoder {
public:
    explicit LowerFieldEncoder(const Token& ident);
    void apply_asn1_type(Asn1Type asn1_type, bool optional);
    void apply_context_specific(TagNumber tag_number, TagMode tag_mode, bool optional);
    void apply_default(const Token& ident, const TokenStream& default_fn, TokenRange field_type);
    TokenStream into_tokens() &&;

private:
    TokenStream encoder_;
    bool is_field_ = true;  // still the bare `self.{ident}`
};

}  // namespace tavrin
