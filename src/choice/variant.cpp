#include "choice/variant.hpp"

#include "local_names.hpp"

#include "syntax/quote.hpp"

namespace tavrin {
namespace {

bool is_arrow(const Token* p, const Token* end) {
    return p != end && p + 1 != end && p->is_punct('-') && p->joint && (p + 1)->is_punct('>');
}

// An identifier that can name a path segment. The compiler hands a derive
// only items that parse, so of the keywords only those that start another
// kind of type can appear where a segment would.
bool is_segment(const Token& t) {
    if (t.kind != TokenKind::Ident || t.text == "_") return false;
    for (const char* word : {"dyn", "impl", "fn", "unsafe", "extern", "for"}) {
        if (t.text == word) return false;
    }
    return true;
}

// Past the `<...>` that starts at `p`: angle brackets balanced, groups
// skipped whole, the `>` of `->` not counted. Null when it does not close.
const Token* skip_angles(const Token* p, const Token* end) {
    long depth = 0;
    while (p != end) {
        if (is_arrow(p, end)) {
            p += 2;
            continue;
        }
        if (p->is_punct('<')) ++depth;
        if (p->is_punct('>') && --depth == 0) return p + 1;
        p = skip_tree(p, end);
    }
    return nullptr;
}

// The bound inner value of a variant's arm.
Token variant_binding() {
    Token t;
    t.text = "variant";
    return t;
}

// The bound inner value `variant` converted into the runtime type of a
// keyword. A variant with a keyword is encoded and measured as that type, as
// it is decoded: its own type may carry another tag or repertoire, measure
// differently (bytes against a BIT STRING), or not be encodable at all.
void converted_into(TokenStream& out, Asn1Type type) {
    Token variant = variant_binding();
    asn1_type_encoder_into(out, type, TokenRange(&variant, &variant + 1));
}

// The reference that a context-specific variant's `ContextSpecificRef` holds.
void tagged_value_into(TokenStream& out, const FieldAttrs& attrs) {
    if (!attrs.asn1_type) {
        out.push_back(variant_binding());
        return;
    }
    auto converted = [&](TokenStream& out) { converted_into(out, *attrs.asn1_type); };
    quote_into(out, "&$converted"_tpl, {Hole::lazy("converted", converted)});
}

}  // namespace

TokenRange path_type(TokenRange type) {
    const Token* begin = type.begin;
    const Token* end = type.end;
    while (end - begin >= 2 && begin->is_open(Delim::None) && group_close(begin, end) == end - 1) {
        ++begin;
        --end;
    }
    const Token* p = begin;
    if (p != end && p->is_punct('<')) {  // `<T as Trait>::` or `<T>::`
        p = skip_angles(p, end);
        if (p == nullptr || !is_path_sep(p, end)) return {};
        p += 2;
    } else if (is_path_sep(p, end)) {
        p += 2;
    }
    while (true) {
        if (p == end || !is_segment(*p)) return {};
        ++p;
        const Token* args = is_path_sep(p, end) && p + 2 != end && (p + 2)->is_punct('<') ? p + 2 : p;
        if (args != end && args->is_punct('<')) {
            p = skip_angles(args, end);
            if (p == nullptr) return {};
        } else if (p != end && p->is_open(Delim::Paren)) {  // `Fn(A) -> B`
            p = skip_tree(p, end);
            if (is_arrow(p, end)) return p + 2 != end ? TokenRange(begin, end) : TokenRange();
        }
        if (p == end) return TokenRange(begin, end);
        if (!is_path_sep(p, end)) return {};
        p += 2;
    }
}

Result<TagOrPath> TagOrPath::try_from(const Variant& variant) {
    if (variant.fields.style == FieldsStyle::Unnamed && variant.fields.fields.size() == 1) {
        TokenRange path = path_type(variant.fields.fields.front().ty);
        if (!path.empty()) return TagOrPath(path);
    }
    return error_at(variant.ident, "no #[asn1(type=...)] specified for enum variant");
}

TokenStream TagOrPath::to_tokens() const {
    TokenStream out;
    into(out);
    return out;
}

void TagOrPath::into(TokenStream& out) const {
    if (const Tag* t = tag()) {
        append(out, t->to_tokens());
    } else {
        quote_into(out, "<$path as @FixedTag>::TAG"_tpl, {{"path", *path()}});
    }
}

Result<ChoiceVariant> ChoiceVariant::new_(const Variant& variant, const TypeAttrs& type_attrs) {
    Result<FieldAttrs> attrs = FieldAttrs::parse(variant.attrs, type_attrs);
    if (!attrs) return std::move(attrs).error();
    if (attrs->extensible) return error_at(variant.ident, "`extensible` is not allowed on CHOICE");
    if (variant.fields.style != FieldsStyle::Unnamed || variant.fields.fields.size() != 1) {
        return error_at(variant.ident, "enum variant must be a 1-element tuple struct");
    }
    TVR_ASSIGN(std::optional<Tag> tag, attrs->tag());
    if (!tag) {
        TVR_ASSIGN(TagOrPath path, TagOrPath::try_from(variant));
        return ChoiceVariant{variant.ident, std::move(attrs).value(), path};
    }
    // An EXPLICIT tag wraps the whole inner element, so its element is
    // always constructed (X.690 8.14), whatever `constructed` says; the tag
    // test and the tag accessor must name that tag.
    if (tag->kind != Tag::Kind::Universal && attrs->tag_mode == TagMode::Explicit) tag->constructed = true;
    return ChoiceVariant{variant.ident, std::move(attrs).value(), TagOrPath(*tag)};
}

TokenStream ChoiceVariant::to_decode_tokens(bool guarded) const {
    TokenStream out;
    decode_into(out, guarded);
    return out;
}

TokenStream ChoiceVariant::to_encode_value_tokens() const {
    TokenStream out;
    encode_value_into(out);
    return out;
}

TokenStream ChoiceVariant::to_tagged_tokens() const {
    TokenStream out;
    tagged_into(out);
    return out;
}

void ChoiceVariant::decode_into(TokenStream& out, bool guarded) const {
    auto tag_tokens = [&](TokenStream& out) { tag.into(out); };
    auto pattern = [&](TokenStream& out) {
        if (guarded) {
            quote_into(out, "tag if tag == $tag"_tpl, {Hole::lazy("tag", tag_tokens)});
        } else {
            tag.into(out);
        }
    };
    auto decoder = [&](TokenStream& out) { attrs.decoder_into(out); };
    // The arm names its variant first, for the path of an error in it.
    TemplateText arm = attrs.asn1_type
                           ? "$tag => { *variant_name = $name; Ok(Self::$ident($decoder.try_into()?)) },"_tpl
                           : "$tag => { *variant_name = $name; Ok(Self::$ident($decoder)) },"_tpl;
    Token name = path_literal(ident);
    quote_into(out, arm,
               {Hole::lazy("tag", pattern), {"name", name}, {"ident", ident}, Hole::lazy("decoder", decoder)});
}

void ChoiceVariant::encode_value_into(TokenStream& out) const {
    // The arms of variants without a keyword, in one template each: what
    // `value_encode` writes for them.
    if (!attrs.asn1_type) {
        if (attrs.other_class()) {
            quote_into(out,
                "Self::$ident(variant) => @asn1::TaggedValueRef {"
                "    class: $class,"
                "    tag_number: $tag_number,"
                "    tag_mode: $tag_mode,"
                "    value: variant,"
                "}.encode_value(encoder),"_tpl,
                {{"ident", ident},
                 {"class", to_tokens(attrs.tag_class)},
                 {"tag_number", attrs.context_specific->to_tokens()},
                 {"tag_mode", to_tokens(attrs.tag_mode)}});
        } else if (attrs.context_specific) {
            quote_into(out,
                "Self::$ident(variant) => @asn1::ContextSpecificRef {"
                "    tag_number: $tag_number,"
                "    tag_mode: $tag_mode,"
                "    value: variant,"
                "}.encode_value(encoder),"_tpl,
                {{"ident", ident},
                 {"tag_number", attrs.context_specific->to_tokens()},
                 {"tag_mode", to_tokens(attrs.tag_mode)}});
        } else {
            quote_into(out, "Self::$ident(variant) => variant.encode_value(encoder),"_tpl, {{"ident", ident}});
        }
        return;
    }
    // `value_encode` converts an untagged value itself, not a tagged one.
    auto encoder = [&](TokenStream& out) {
        Token variant = variant_binding();
        if (attrs.context_specific && attrs.asn1_type) {
            TokenStream binding;
            tagged_value_into(binding, attrs);
            attrs.value_encode_into(out, TokenRange(binding));
        } else {
            attrs.value_encode_into(out, TokenRange(&variant, &variant + 1));
        }
    };
    quote_into(out, "Self::$ident(variant) => $encoder,"_tpl, {{"ident", ident}, Hole::lazy("encoder", encoder)});
}

void ChoiceVariant::tagged_into(TokenStream& out) const {
    auto tag_tokens = [&](TokenStream& out) { tag.into(out); };
    quote_into(out, "Self::$ident(_) => $tag,"_tpl, {{"ident", ident}, Hole::lazy("tag", tag_tokens)});
}

}  // namespace tavrin
