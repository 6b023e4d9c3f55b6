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

bool SequenceField::needs_option_check() const {
    if (!(attrs.context_specific || attrs.asn1_type) || attrs.optional || attrs.default_fn) return false;
    // A path (`Option`, `core::option::Option`, ...) whose last segment is
    // `Option`, with its generic arguments.
    const Token* last = nullptr;
    for (const Token* t = field_type.begin; t != field_type.end; ++t) {
        if (t->is_punct('<')) return last != nullptr && last->is_ident("Option") && field_type.end[-1].is_punct('>');
        if (t->kind == TokenKind::Ident) {
            last = t;
        } else if (is_path_sep(t, field_type.end)) {
            ++t;
        } else {
            return false;
        }
    }
    return false;
}

void SequenceField::check_into(TokenStream& out) const {
    std::size_t start = out.size();
    quote_into(out,
               "{ #[allow(unused_imports)] use @RequiredFieldFallback as _;"
               "  @RequiredField::<$field_type>::new().check(); }"_tpl,
               {{"field_type", field_type}});
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i].span == kCallSite) out[i].span = ident.span;
    }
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
    TokenStream out;
    encode_into(out);
    return out;
}

void SequenceField::encode_into(TokenStream& out) const {
    LowerFieldEncoder lower(out, ident);
    if (attrs.asn1_type) lower.apply_asn1_type(*attrs.asn1_type, attrs.optional);
    if (attrs.other_class()) {
        lower.apply_class_tag(attrs.tag_class, *attrs.context_specific, attrs.tag_mode, attrs.optional);
    } else if (attrs.context_specific) {
        lower.apply_context_specific(*attrs.context_specific, attrs.tag_mode, attrs.optional);
    }
    if (attrs.default_fn) lower.apply_default(ident, *attrs.default_fn, field_type);
    lower.finish();
}

// A SEQUENCE leaves out a component equal to its default, so one that is
// there must differ from it.
LowerFieldDecoder::LowerFieldDecoder(const FieldAttrs& attrs) : attrs_(attrs) {}

void LowerFieldDecoder::apply_asn1_type(bool optional) { conversions_.push_back(optional); }

void LowerFieldDecoder::apply_default(const TokenStream& default_fn, TokenRange field_type) {
    default_fn_ = &default_fn;
    field_type_ = field_type;
    conversions_.clear();
}

void LowerFieldDecoder::write_decoder(TokenStream& out) const {
    std::size_t start = out.size();
    if (default_fn_ != nullptr) {
        quote_into(out, "Option::<$field_type>::decode(reader)?"_tpl, {{"field_type", field_type_}});
        default_or_present_tail(out, start, "value", "", *default_fn_, PresentDefault::Reject);
    } else {
        attrs_.decoder_into(out, PresentDefault::Reject);
    }
    for (bool optional : conversions_) {
        if (optional) {
            wrap_tail(out, start, "decoder", "$decoder.map(TryInto::try_into).transpose()?"_tpl);
        } else {
            wrap_tail(out, start, "decoder", "$decoder.try_into()?"_tpl);
        }
    }
}

TokenStream LowerFieldDecoder::into_tokens(const Token& ident) && {
    TokenStream out;
    std::move(*this).into(out, ident);
    return out;
}

void LowerFieldDecoder::into(TokenStream& out, const Token& ident) && {
    // The most common field, in one template.
    bool plain = !attrs_.context_specific && !attrs_.default_fn && !attrs_.asn1_type;
    if (plain && default_fn_ == nullptr && conversions_.empty()) {
        quote_into(out, "let $ident = reader.decode()? ;"_tpl, {{"ident", ident}});
        return;
    }
    auto decoder = [&](TokenStream& out) { write_decoder(out); };
    quote_into(out, "let $ident = $decoder;"_tpl, {{"ident", ident}, Hole::lazy("decoder", decoder)});
}

LowerFieldEncoder::LowerFieldEncoder(const Token& ident) : LowerFieldEncoder(own_, ident) {}

LowerFieldEncoder::LowerFieldEncoder(TokenStream& out, const Token& ident)
    : out_(out), start_(out.size()), ident_(ident) {}

void LowerFieldEncoder::write_field() {
    if (!written_) quote_into(out_, "self.$ident"_tpl, {{"ident", ident_}});
    written_ = true;
}

void LowerFieldEncoder::finish() { write_field(); }

void LowerFieldEncoder::apply_asn1_type(Asn1Type asn1_type, bool optional) {
    write_field();
    converted_ = true;
    // The value is converted from a borrow of the field, never moved out of
    // `&self`, so that owned field types (`String`, `Vec<u8>`) work as
    // borrowed ones do.
    if (optional) {
        wrap_asn1_type_optional_encoder_tail(asn1_type, out_, start_);
    } else {
        wrap_asn1_type_borrow_encoder_tail(asn1_type, out_, start_);
    }
}

void LowerFieldEncoder::apply_context_specific(TagNumber tag_number, TagMode tag_mode, bool optional) {
    const TokenStream& number = tag_number.to_tokens();
    const TokenStream& mode = to_tokens(tag_mode);
    if (!written_) {
        // What wrapping the bare field would give, in one template.
        written_ = true;
        if (optional) {
            quote_into(out_, "@field::tag_optional(self.$ident.as_ref(), $tag_number, $tag_mode)"_tpl,
                       {{"ident", ident_}, {"tag_number", number}, {"tag_mode", mode}});
            return;
        }
        // As a wrap would, this leaves what comes before the expression as it is.
        bool joint_before = start_ > 0 && out_[start_ - 1].joint;
        quote_into(out_,
                   "@asn1::ContextSpecificRef { tag_number: $tag_number, tag_mode: $tag_mode, value: &self.$ident, }"_tpl,
                   {{"tag_number", number}, {"tag_mode", mode}, {"ident", ident_}});
        if (start_ > 0) out_[start_ - 1].joint = joint_before;
        return;
    }
    if (optional) {
        wrap_tail(out_, start_, "encoder", "@field::tag_optional($encoder.as_ref(), $tag_number, $tag_mode)"_tpl,
                  {{"tag_number", number}, {"tag_mode", mode}});
    } else {
        wrap_tail(out_, start_, "encoder",
                  "@asn1::ContextSpecificRef { tag_number: $tag_number, tag_mode: $tag_mode, value: &$encoder, }"_tpl,
                  {{"tag_number", number}, {"tag_mode", mode}});
    }
}

void LowerFieldEncoder::apply_class_tag(TagClass tag_class, TagNumber tag_number, TagMode tag_mode, bool optional) {
    Vec<Hole> holes = {{"class", to_tokens(tag_class)},
                               {"tag_number", tag_number.to_tokens()},
                               {"tag_mode", to_tokens(tag_mode)},
                               {"ident", ident_}};
    if (!written_) {
        written_ = true;
        bool joint_before = start_ > 0 && out_[start_ - 1].joint;
        if (optional) {
            quote_into(out_, "@field::class_tag_optional(self.$ident.as_ref(), $class, $tag_number, $tag_mode)"_tpl,
                       holes);
        } else {
            quote_into(out_,
                 "@asn1::TaggedValueRef { class: $class, tag_number: $tag_number, tag_mode: $tag_mode, value: &self.$ident, }"_tpl,
                 holes);
        }
        if (start_ > 0) out_[start_ - 1].joint = joint_before;
        return;
    }
    if (optional) {
        wrap_tail(out_, start_, "encoder",
             "@field::class_tag_optional($encoder.as_ref(), $class, $tag_number, $tag_mode)"_tpl,
             {{"class", to_tokens(tag_class)}, {"tag_number", tag_number.to_tokens()}, {"tag_mode", to_tokens(tag_mode)}});
    } else {
        wrap_tail(out_, start_, "encoder",
             "@asn1::TaggedValueRef { class: $class, tag_number: $tag_number, tag_mode: $tag_mode, value: &$encoder, }"_tpl,
             {{"class", to_tokens(tag_class)}, {"tag_number", tag_number.to_tokens()}, {"tag_mode", to_tokens(tag_mode)}});
    }
}

void LowerFieldEncoder::apply_default(const Token& ident, const TokenStream& default_fn, TokenRange field_type) {
    // The bare field is encoded in place, not moved: moving it out of
    // `&self` would only compile for `Copy` types. The default is given the
    // field's type, as a `let` with that type would give it, so that a
    // generic default function is inferred and a wrong one reported at it.
    if (!written_) {
        written_ = true;
        quote_into(out_, "@field::unless_default::<$field_type>(&self.$ident, $default())"_tpl,
                   {{"field_type", field_type}, {"default", default_fn}, {"ident", ident}});
    } else if (!converted_) {
        // A tag over a borrow of the field: made whether or not the field
        // is given, it cannot fail.
        wrap_tail(out_, start_, "encoder",
                  "@field::tagged_unless_default::<$field_type, _>(&self.$ident, $default(), $encoder)"_tpl,
                  {{"field_type", field_type}, {"default", default_fn}, {"ident", ident}});
    } else {
        // A conversion, which may fail: made only when the field is given.
        wrap_tail(out_, start_, "encoder",
            "{"
            "    let default_value: $field_type = $default();"
            "    if &self.$ident == &default_value { None } else { Some($encoder) }"
            "}"_tpl,
            {{"field_type", field_type}, {"default", default_fn}, {"ident", ident}});
    }
}

TokenStream LowerFieldEncoder::into_tokens() && {
    finish();
    return std::move(own_);
}

}  // namespace tavrin
