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
    // The same, appended to `out`.
    void encode_into(TokenStream& out) const;
    // Whether that expression is the bare `self.{ident}`.
    bool encodes_bare() const { return !attrs.asn1_type && !attrs.context_specific && !attrs.default_fn; }
    // Whether the field is written `Option<..>` (bare or by path) and has a
    // tag or a type keyword, but neither `optional` nor `default`: with the
    // prelude's `Option` it cannot compile, and the decoder checks why at
    // the field (`check_into`).
    bool needs_option_check() const;
    // That check, its written tokens at the field's name.
    void check_into(TokenStream& out) const;
};

// Builds a field's decode expression, one step per setting. The steps are
// kept and carried out where the statement is written.
class LowerFieldDecoder {
public:
    // `attrs` must outlive the builder, and so must what the steps are given.
    explicit LowerFieldDecoder(const FieldAttrs& attrs);
    void apply_asn1_type(bool optional);
    void apply_default(const TokenStream& default_fn, TokenRange field_type);
    TokenStream into_tokens(const Token& ident) &&;
    void into(TokenStream& out, const Token& ident) &&;

private:
    void write_decoder(TokenStream& out) const;

    const FieldAttrs& attrs_;
    const TokenStream* default_fn_ = nullptr;  // the last DEFAULT step replaces what came before it
    TokenRange field_type_;
    // The conversions after it (or after the settings' decoder): true for an
    // OPTIONAL one. A field has at most one; more are kept in order.
    Vec<bool> conversions_;
};

// Builds a field's encode expression, one step per setting, in place at the
// end of a stream: its own, or one that the caller gives. The bare field is
// written by the first step, in one template with it, or by `finish`.
class LowerFieldEncoder {
public:
    // `ident` must outlive the builder.
    explicit LowerFieldEncoder(const Token& ident);
    LowerFieldEncoder(TokenStream& out, const Token& ident);
    LowerFieldEncoder(const LowerFieldEncoder&) = delete;
    LowerFieldEncoder& operator=(const LowerFieldEncoder&) = delete;
    void apply_asn1_type(Asn1Type asn1_type, bool optional);
    void apply_context_specific(TagNumber tag_number, TagMode tag_mode, bool optional);
    // The same for a tag of another class.
    void apply_class_tag(TagClass tag_class, TagNumber tag_number, TagMode tag_mode, bool optional);
    void apply_default(const Token& ident, const TokenStream& default_fn, TokenRange field_type);
    // Completes the expression in the stream.
    void finish();
    // The expression, when the builder wrote into its own stream.
    TokenStream into_tokens() &&;

private:
    // Writes the bare field if no step has.
    void write_field();

    TokenStream own_;
    TokenStream& out_;
    std::size_t start_;
    const Token& ident_;
    bool written_ = false;    // the stream holds the expression: no longer the bare field
    bool converted_ = false;  // it converts the field to a runtime type, which can fail
};

}  // namespace tavrin
