#include "choice.hpp"

#include "lib.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Result<DeriveChoice> DeriveChoice::new_(DeriveItem item) {
    if (item.kind != ItemKind::Enum) {
        return error_at(item.ident, "can't derive `Choice` on this type: only `enum` types are allowed");
    }
    DeriveChoice model{item.ident, std::move(item.generics), {}};
    TVR_ASSIGN(TypeAttrs type_attrs, TypeAttrs::parse(item.attrs));
    for (const Variant& variant : item.variants) {
        TVR_ASSIGN(ChoiceVariant v, ChoiceVariant::new_(variant, type_attrs));
        model.variants.push_back(std::move(v));
    }
    return model;
}

TokenStream DeriveChoice::to_tokens() const {
    ChoiceGenerics g = choice_generics(generics, default_lifetime());

    std::vector<TokenStream> tags;
    TokenStream decode_arms, encode_arms, len_arms, tag_arms;
    for (const ChoiceVariant& variant : variants) {
        tags.push_back(variant.tag.to_tokens());
        append(decode_arms, variant.to_decode_tokens());
        append(encode_arms, variant.to_encode_value_tokens());
        append(len_arms, variant.to_value_len_tokens());
        append(tag_arms, variant.to_tagged_tokens());
    }
    // An enum without variants has no value: no tag starts one, and a
    // reference to it is matched through the place it points at.
    bool empty = variants.empty();
    TokenStream can_decode = empty ? quote("fn can_decode(_: @Tag) -> bool { false }")
                                   : quote("fn can_decode(tag: @Tag) -> bool { matches!(tag, $tags) }",
                                           {{"tags", join(tags, '|')}});
    TokenStream scrutinee = empty ? quote("*self") : quote("self");
    std::vector<Hole> holes = {{"lifetime", g.lifetime},
                               {"lifetime_generics", g.lifetime_generics},
                               {"impl_generics", g.impl_generics},
                               {"type_generics", g.type_generics},
                               {"where_clause", g.where_clause},
                               {"ident", ident},
                               {"can_decode", can_decode},
                               {"scrutinee", scrutinee},
                               {"decode_arms", decode_arms},
                               {"encode_arms", encode_arms},
                               {"len_arms", len_arms},
                               {"tag_arms", tag_arms}};
    TokenStream out;
    quote_into(out,
               "#[automatically_derived]"
               "impl$lifetime_generics @Choice<$lifetime> for $ident$type_generics $where_clause {"
               "    $can_decode"
               "}",
               holes);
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
    return out;
}

}  // namespace tavrin
