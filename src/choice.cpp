#include "choice.hpp"

#include "lib.hpp"
#include "local_names.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Result<DeriveChoice> DeriveChoice::new_(DeriveItem item) {
    if (item.kind != ItemKind::Enum) {
        return error_at(item.ident, "can't derive `Choice` on this type: only `enum` types are allowed");
    }
    DeriveChoice model{item.ident, std::move(item.generics), {}};
    model.variants.reserve(item.variants.size());
    TVR_ASSIGN(TypeAttrs type_attrs, TypeAttrs::parse(item.attrs));
    for (const Variant& variant : item.variants) {
        Result<ChoiceVariant> v = ChoiceVariant::new_(variant, type_attrs);
        if (!v) return std::move(v).error();
        model.variants.push_back(std::move(v).value());
    }
    TVR_ASSIGN(model.tag_clash, TagClashCheck::choice_of(model.generics, model.variants));
    return model;
}

TokenStream DeriveChoice::to_tokens() const {
    ChoiceGenerics g = choice_generics(generics, default_lifetime());

    // A variant's type that names a type or const parameter of the enum has
    // a tag that depends on it, which no pattern may; such tags are compared.
    NameSet params;
    for (const GenericParam& p : generics.params) {
        if (p.kind != GenericKind::Lifetime) collect_user_idents(TokenRange(p.name), params);
    }
    auto depends_on_params = [&](const ChoiceVariant& variant) {
        const TokenRange* path = variant.tag.path();
        if (path == nullptr || params.empty()) return false;
        NameSet names;
        collect_user_idents(TokenRange(*path), names);
        for (std::string_view name : names) {
            if (params.count(name) != 0) return true;
        }
        return false;
    };

    std::vector<TokenStream> tags, compared_tags;
    TokenStream decode_arms;
    for (const ChoiceVariant& variant : variants) {
        bool compared = depends_on_params(variant);
        (compared ? compared_tags : tags).push_back(variant.tag.to_tokens());
        append(decode_arms, variant.to_decode_tokens(compared));
    }
    // The other arms are written where the impls have them.
    auto encode_arms = [&](TokenStream& out) {
        for (const ChoiceVariant& variant : variants) append(out, variant.to_encode_value_tokens());
    };
    auto len_arms = [&](TokenStream& out) {
        for (const ChoiceVariant& variant : variants) append(out, variant.to_value_len_tokens());
    };
    auto tag_arms = [&](TokenStream& out) {
        for (const ChoiceVariant& variant : variants) append(out, variant.to_tagged_tokens());
    };
    // An enum without variants has no value: no tag starts one, and a
    // reference to it is matched through the place it points at.
    bool empty = variants.empty();
    TokenStream test = tags.empty() ? TokenStream{} : quote("matches!(tag, $tags)", {{"tags", join(tags, '|')}});
    for (const TokenStream& compared : compared_tags) {
        if (!test.empty()) quote_into(test, "||");
        quote_into(test, "tag == $tag", {{"tag", compared}});
    }
    TokenStream can_decode = empty ? quote("fn can_decode(_: @Tag) -> bool { false }")
                                   : quote("fn can_decode(tag: @Tag) -> bool { $test }", {{"test", test}});
    TokenStream scrutinee = empty ? quote("*self") : quote("self");
    // Tags that share their form (context-specific ones of one class) make
    // an or-pattern that clippy's pedantic group would have nested, which a
    // pattern built of whole tags cannot be; `automatically_derived` does not
    // quiet that lint.
    TokenStream allow = tags.size() > 1 ? quote("#[allow(clippy::unnested_or_patterns)]") : TokenStream{};
    std::vector<Hole> holes = {{"lifetime", g.lifetime},
                               {"lifetime_generics", g.lifetime_generics},
                               {"impl_generics", g.impl_generics},
                               {"type_generics", g.type_generics},
                               {"where_clause", g.where_clause},
                               {"ident", ident},
                               {"can_decode", can_decode},
                               {"allow", allow},
                               {"scrutinee", scrutinee},
                               {"decode_arms", decode_arms},
                               Hole::lazy("encode_arms", encode_arms),
                               Hole::lazy("len_arms", len_arms),
                               Hole::lazy("tag_arms", tag_arms)};
    TokenStream out;
    out.reserve(variants.size() * 300 + 600);
    quote_into(out,
               "$allow #[automatically_derived]"
               "impl$lifetime_generics @Choice<$lifetime> for $ident$type_generics $where_clause {"
               "    $can_decode"
               "}",
               holes);
    std::size_t decode = out.size();
    quote_into(out,
               "#[automatically_derived]"
               "impl$lifetime_generics @Decode<$lifetime> for $ident$type_generics $where_clause {"
               "    fn decode<R: @Reader<$lifetime>>(reader: &mut R) -> @Result<Self> {"
               "        use @rt_unrooted::Reader as _;"
               "        match reader.peek_tag()? {"
               "            $decode_arms"
               "            actual => Err(@rt_unrooted::ErrorKind::TagUnexpected { expected: None, actual }.into()),"
               "        }"
               "    }"
               "}",
               holes);
    // The decoder's reader steps aside for a DEFAULT function of its name,
    // and its type parameter for a parameter or type of the enum named `R`.
    NameSet user;
    for (const GenericParam& p : generics.params) collect_user_idents(TokenRange(p.name), user);
    collect_user_idents(TokenRange(decode_arms), user);
    bool reader_called = false;
    for (const ChoiceVariant& variant : variants) {
        if (variant.attrs.default_fn) reader_called |= local_path_name(*variant.attrs.default_fn) == "reader";
    }
    NameSet taken = user;
    taken.insert({"reader", "R", "actual", "cs", "value", "field"});
    if (reader_called) rename_written(out, "reader", fresh_name("reader", taken), decode);
    if (user.count("R") != 0) rename_written(out, "R", fresh_name("R", taken), decode);
    quote_into(out,
               "#[automatically_derived]"
               "impl$impl_generics @EncodeValue for $ident$type_generics $where_clause {"
               "    fn encode_value(&self, encoder: &mut impl @Writer) -> @Result<()> {"
               "        match $scrutinee { $encode_arms }"
               "    }"
               "    fn value_len(&self) -> @Result<@Length> {"
               "        match $scrutinee { $len_arms }"
               "    }"
               "}",
               holes);
    quote_into(out,
               "#[automatically_derived]"
               "impl$impl_generics @Tagged for $ident$type_generics $where_clause {"
               "    fn tag(&self) -> @Tag {"
               "        match $scrutinee { $tag_arms }"
               "    }"
               "}",
               holes);
    // Beside the CHOICE's tag test, its tags as a constant, for the tag
    // check of the types that hold it. A generic enum's tags may depend on
    // its parameters: it has none.
    if (!tag_clash.generic) {
        TokenStream tag_set = tag_set_union(tags);
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$impl_generics @DecodeTags for $ident$type_generics $where_clause {"
                   "    const TAGS: @TagSet = $tag_set;"
                   "}",
                   {{"impl_generics", g.impl_generics},
                    {"type_generics", g.type_generics},
                    {"where_clause", g.where_clause},
                    {"ident", ident},
                    {"tag_set", tag_set}});
    }
    append(out, tag_clash.to_tokens());
    return out;
}

}  // namespace tavrin
