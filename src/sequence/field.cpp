#include "sequence/field.hpp"

#include "syntax/quote.hpp"

namespace tavrin {

Result<SequenceField> SequenceField::new_(const Field& field, const TypeAttrs& type_attrs) {
    if (!field.ident) {
        return error_over(field.tokens, "no name on struct field i.e. tuple structs unsupported");
    }
    Result<FieldAttrs> attrs = FieldAttrs::parse(field.attrs, type_attrs);
    if (!attrs) return std::move(attrs).error();
    if (attrs->asn1_type && attrs->default_fn) {
        return error_at(*field.ident, "ASN.1 `type` and `default` options cannot be combined");
    }
    if (attrs->default_fn && attrs->optional) {
        return error_at(*field.ident, "`optional` and `default` field qualifiers are mutually exclusive");
    }
    return SequenceField{*field.ident, std::move(attrs).value(), field.ty};
}

TokenStream SequenceField::to_decode_tokens(const std::optional<Token>& local) const {
    TokenStream out;
    decode_into(out, local);
    return out;
}

void SequenceField::decode_into(TokenStream& out, const std::optional<Token>& local) const {
    LowerFieldDecoder lower(attrs);
    if (attrs.asn1_type) lower.apply_asn1_type(attrs.optional);
    // With a context-specific tag the default is applied by the decoder itself.
    if (attrs.default_fn && !attrs.context_specific) lower.apply_default(*attrs.default_fn, field_type);
    std::move(lower).into(out, local ? *local : ident);
}

TokenStream SequenceField::to_encode_tokens() const {
    LowerFieldEncoder lower(ident);
    if (attrs.asn1_type) lower.apply_asn1_type(*attrs.asn1_type, attrs.optional);
    if (attrs.context_specific) lower.apply_context_specific(*attrs.context_specific, attrs.tag_mode, attrs.optional);
    if (attrs.default_fn) lower.apply_default(ident, *attrs.default_fn, field_type);
    return std::move(lower).into_tokens();
}

// A SEQUENCE leaves out a component equal to its default, so one that is
// there must differ from it.
LowerFieldDecoder::LowerFieldDecoder(const FieldAttrs& attrs) : attrs_(attrs) {}

// Built when a step first needs it: a DEFAULT replaces it unseen.
TokenStream& LowerFieldDecoder::built() {
    if (!built_) {
        decoder_ = attrs_.decoder(PresentDefault::Reject);
        built_ = true;
    }
    return decoder_;
}

void LowerFieldDecoder::apply_asn1_type(bool optional) {
    TokenStream& decoder = built();
    if (optional) {
        wrap(decoder, "decoder", "$decoder.map(TryInto::try_into).transpose()?");
    } else {
        wrap(decoder, "decoder", "$decoder.try_into()?");
    }
}

void LowerFieldDecoder::apply_default(const TokenStream& default_fn, TokenRange field_type) {
    decoder_ = default_or_present(quote("Option::<$field_type>::decode(reader)?", {{"field_type", field_type}}),
                                  "value", "", default_fn, PresentDefault::Reject);
    built_ = true;
}

TokenStream LowerFieldDecoder::into_tokens(const Token& ident) && {
    TokenStream out;
    std::move(*this).into(out, ident);
    return out;
}

void LowerFieldDecoder::into(TokenStream& out, const Token& ident) && {
    quote_into(out, "let $ident = $decoder;", {{"ident", ident}, {"decoder", built()}});
}

LowerFieldEncoder::LowerFieldEncoder(const Token& ident) : encoder_(quote("self.$ident", {{"ident", ident}})) {}

void LowerFieldEncoder::apply_asn1_type(Asn1Type asn1_type, bool optional) {
    // The value is converted from a borrow of the field, never moved out of
    // `&self`, so that owned field types (`String`, `Vec<u8>`) work as
    // borrowed ones do.
    if (optional) {
        wrap_asn1_type_optional_encoder(asn1_type, encoder_);
    } else {
        encoder_ = asn1_type_encoder(asn1_type, quote("&$encoder", {{"encoder", encoder_}}));
    }
    is_field_ = false;
}

void LowerFieldEncoder::apply_context_specific(TagNumber tag_number, TagMode tag_mode, bool optional) {
    const TokenStream& number = tag_number.to_tokens();
    const TokenStream& mode = to_tokens(tag_mode);
    if (optional) {
        wrap(encoder_, "encoder",
             "$encoder.as_ref().map(|field| {"
             "    @asn1::ContextSpecificRef { tag_number: $tag_number, tag_mode: $tag_mode, value: field, }"
             "})",
             {{"tag_number", number}, {"tag_mode", mode}});
    } else {
        encoder_ = quote("@asn1::ContextSpecificRef { tag_number: $tag_number, tag_mode: $tag_mode, value: &$encoder, }",
                         {{"encoder", encoder_}, {"tag_number", number}, {"tag_mode", mode}});
    }
    is_field_ = false;
}

void LowerFieldEncoder::apply_default(const Token& ident, const TokenStream& default_fn, TokenRange field_type) {
    // The bare field is encoded in place, not moved: moving it out of
    // `&self` would only compile for `Copy` types.
    const char* some = is_field_ ? "Some(@EncodeRef(&$encoder))" : "Some($encoder)";
    TokenStream wrapped = quote(some, {{"encoder", encoder_}});
    encoder_ = quote(
        "{"
        "    let default_value: $field_type = $default();"
        "    if &self.$ident == &default_value { None } else { $wrapped }"
        "}",
        {{"field_type", field_type}, {"default", default_fn}, {"ident", ident}, {"wrapped", wrapped}});
}

TokenStream LowerFieldEncoder::into_tokens() && { return std::move(encoder_); }

}  // namespace tavrin
