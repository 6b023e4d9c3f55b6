#include "choice.hpp"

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
    if (type_attrs.own_tag) model.own_tag = Tag::OfClass(type_attrs.own_tag->tag_class, true, type_attrs.own_tag->number);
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

    // The tags, one after the other in one stream: those that patterns
    // match, and those that are compared.
    TokenStream tag_tokens;
    Vec<std::pair<std::size_t, std::size_t>> tag_bounds;
    Vec<bool> compared;
    tag_bounds.reserve(variants.size());
    for (const ChoiceVariant& variant : variants) {
        // A number above 30 is a constructor call, which no pattern may hold.
        const Tag* tag = variant.tag.tag();
        bool large_number = tag && tag->kind != Tag::Kind::Universal && tag->number.value() > 30;
        compared.push_back(large_number || depends_on_params(variant));
        std::size_t begin = tag_tokens.size();
        variant.tag.into(tag_tokens);
        tag_bounds.emplace_back(begin, tag_tokens.size());
    }
    Vec<TokenRange> tags, compared_tags;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        TokenRange range(tag_tokens.data() + tag_bounds[i].first, tag_tokens.data() + tag_bounds[i].second);
        (compared[i] ? compared_tags : tags).push_back(range);
    }
    // The arms are written where the impls have them; the decoder's are
    // looked through for the item's names.
    std::size_t decode_arms_begin = 0, decode_arms_end = 0;
    auto decode_arms = [&](TokenStream& out) {
        decode_arms_begin = out.size();
        for (std::size_t i = 0; i < variants.size(); ++i) variants[i].decode_into(out, compared[i]);
        decode_arms_end = out.size();
    };
    auto encode_arms = [&](TokenStream& out) {
        for (const ChoiceVariant& variant : variants) variant.encode_value_into(out);
    };
    auto tag_arms = [&](TokenStream& out) {
        for (const ChoiceVariant& variant : variants) variant.tagged_into(out);
    };
    // An enum without variants has no value: no tag starts one, and a
    // reference to it is matched through the place it points at.
    bool empty = variants.empty();
    auto pattern_tags = [&](TokenStream& out) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (i > 0) out.push_back(make_punct('|'));
            append(out, tags[i].begin, tags[i].end);
        }
    };
    auto test = [&](TokenStream& out) {
        std::size_t start = out.size();
        if (!tags.empty()) quote_into(out, "matches!(tag, $tags)"_tpl, {Hole::lazy("tags", pattern_tags)});
        for (TokenRange compared_tag : compared_tags) {
            if (out.size() != start) quote_into(out, "||"_tpl);
            quote_into(out, "tag == $tag"_tpl, {{"tag", compared_tag}});
        }
    };
    auto can_decode = [&](TokenStream& out) {
        if (empty) {
            quote_into(out, "fn can_decode(_: @Tag) -> bool { false }"_tpl);
        } else {
            quote_into(out, "fn can_decode(tag: @Tag) -> bool { $test }"_tpl, {Hole::lazy("test", test)});
        }
    };
    TokenStream scrutinee = empty ? quote("*self"_tpl) : quote("self"_tpl);
    // Tags that share their form (context-specific ones of one class) make
    // an or-pattern that clippy's pedantic group would have nested, which a
    // pattern built of whole tags cannot be; `automatically_derived` does not
    // quiet that lint.
    TokenStream allow = tags.size() > 1 ? quote("#[allow(clippy::unnested_or_patterns)]"_tpl) : TokenStream{};
    Vec<Hole> holes = {{"lifetime", g.lifetime},
                               {"lifetime_generics", g.lifetime_generics},
                               {"impl_generics", g.impl_generics},
                               {"type_generics", g.type_generics},
                               {"where_clause", g.where_clause},
                               {"ident", ident},
                               Hole::lazy("can_decode", can_decode),
                               {"allow", allow},
                               {"scrutinee", scrutinee},
                               Hole::lazy("decode_arms", decode_arms),
                               Hole::lazy("encode_arms", encode_arms),
                               Hole::lazy("tag_arms", tag_arms)};
    Token type_name = path_literal(ident);
    holes.push_back({"type_name", type_name});
    // Without alternatives, none is ever chosen.
    TokenStream name_param = empty ? quote("_"_tpl) : quote("variant_name"_tpl);
    holes.push_back({"name_param", name_param});
    TokenStream out;
    out.reserve(variants.size() * 306 + 640);
    // With a tag of its own the enum is a fixed-tag type: the runtime gives
    // it the CHOICE marker, the tag accessor and its tags from that tag.
    if (!own_tag) {
        quote_into(out,
                   "$allow #[automatically_derived]"
                   "impl$lifetime_generics @Choice<$lifetime> for $ident$type_generics $where_clause {"
                   "    $can_decode"
                   "}"_tpl,
                   holes);
    }
    std::size_t decode = out.size();
    // An error on its way out is told the alternative it arose in, by the
    // runtime, which keeps its name in the closure's argument.
    if (own_tag) {
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$lifetime_generics @DecodeValue<$lifetime> for $ident$type_generics $where_clause {"
                   "    fn decode_value<R: @Reader<$lifetime>>(reader: &mut R, header: @Header) -> @Result<Self> {"
                   "        use @rt_unrooted::Reader as _;"
                   "        @decode_choice($type_name, |$name_param| reader.read_nested(header.length, |reader| match reader.peek_tag()? {"
                   "            $decode_arms"
                   "            actual => Err(@rt_unrooted::ErrorKind::TagUnexpected { expected: None, actual }.into()),"
                   "        }))"
                   "    }"
                   "}"_tpl,
                   holes);
    } else {
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$lifetime_generics @Decode<$lifetime> for $ident$type_generics $where_clause {"
                   "    fn decode<R: @Reader<$lifetime>>(reader: &mut R) -> @Result<Self> {"
                   "        use @rt_unrooted::Reader as _;"
                   "        @decode_choice($type_name, |$name_param| match reader.peek_tag()? {"
                   "            $decode_arms"
                   "            actual => Err(@rt_unrooted::ErrorKind::TagUnexpected { expected: None, actual }.into()),"
                   "        })"
                   "    }"
                   "}"_tpl,
                   holes);
    }
    // The decoder's reader steps aside for a DEFAULT function of its name,
    // and its type parameter for a parameter or type of the enum named `R`.
    NameSet user;
    user.names.reserve(generics.params.size() + (decode_arms_end - decode_arms_begin) / 2);
    for (const GenericParam& p : generics.params) collect_user_idents(TokenRange(p.name), user);
    collect_user_idents(TokenRange(out.data() + decode_arms_begin, out.data() + decode_arms_end), user);
    bool reader_called = false, header_called = false;
    for (const ChoiceVariant& variant : variants) {
        if (!variant.attrs.default_fn) continue;
        std::optional<std::string> name = local_path_name(*variant.attrs.default_fn);
        reader_called |= name == "reader";
        header_called |= name == "header";
    }
    NameSet taken;
    taken.names.reserve(user.names.size() + 10);
    taken.insert(user.begin(), user.end());
    taken.insert({"reader", "R", "actual", "cs", "value", "variant_name"});
    if (own_tag) taken.insert("header");
    if (reader_called) rename_written(out, "reader", fresh_name("reader", taken), decode);
    if (own_tag && header_called) rename_written(out, "header", fresh_name("header", taken), decode);
    if (user.count("variant_name") != 0) rename_written(out, "variant_name", fresh_name("variant_name", taken), decode);
    const std::string reader_type = user.count("R") != 0 ? fresh_name("R", taken) : std::string("R");
    if (reader_type != "R") rename_written(out, "R", reader_type, decode);
    if (own_tag) {
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$impl_generics @asn1::ExplicitInner for $ident$type_generics $where_clause {"
                   "    fn inner_tag(&self) -> @Tag {"
                   "        match $scrutinee { $tag_arms }"
                   "    }"
                   "    fn encode_inner_value(&self, encoder: &mut impl @Writer) -> @Result<()> {"
                   "        use @EncodeValue as _;"
                   "        match $scrutinee { $encode_arms }"
                   "    }"
                   "}"_tpl,
                   holes);
        explicit_own_tag_encoder_into(out, holes);
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$impl_generics @FixedTag for $ident$type_generics $where_clause {"
                   "    const TAG: @Tag = $own_tag;"
                   "}"_tpl,
                   {{"impl_generics", g.impl_generics},
                    {"type_generics", g.type_generics},
                    {"where_clause", g.where_clause},
                    {"ident", ident},
                    {"own_tag", own_tag->to_tokens()}});
        tag_clash.into(out);
        return out;
    }
    quote_into(out,
               "#[automatically_derived]"
               "impl$impl_generics @EncodeValue for $ident$type_generics $where_clause {"
               "    fn encode_value(&self, encoder: &mut impl @Writer) -> @Result<()> {"
               "        match $scrutinee { $encode_arms }"
               "    }"
               "}"_tpl,
               holes);
    quote_into(out,
               "#[automatically_derived]"
               "impl$impl_generics @Tagged for $ident$type_generics $where_clause {"
               "    fn tag(&self) -> @Tag {"
               "        match $scrutinee { $tag_arms }"
               "    }"
               "}"_tpl,
               holes);
    // Beside the CHOICE's tag test, its tags as a constant, for the tag
    // check of the types that hold it. A generic enum's tags may depend on
    // its parameters: it has none.
    if (!tag_clash.generic) {
        auto tag_set = [&](TokenStream& out) { tag_set_union_into(out, tags); };
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$impl_generics @DecodeTags for $ident$type_generics $where_clause {"
                   "    const TAGS: @TagSet = $tag_set;"
                   "}"_tpl,
                   {{"impl_generics", g.impl_generics},
                    {"type_generics", g.type_generics},
                    {"where_clause", g.where_clause},
                    {"ident", ident},
                    Hole::lazy("tag_set", tag_set)});
    }
    std::size_t boxed = out.size();
    // `Box<Self>` stands where the enum does (a recursive CHOICE holds
    // itself boxed): the runtime cannot give a box these traits for every
    // type beside its implementations for fixed-tag types, so they are here.
    quote_into(out,
               "#[automatically_derived]"
               "impl$lifetime_generics @Choice<$lifetime> for ::std::boxed::Box<$ident$type_generics> $where_clause {"
               "    fn can_decode(tag: @Tag) -> bool {"
               "        <$ident$type_generics as @Choice<$lifetime>>::can_decode(tag)"
               "    }"
               "}"
               "#[automatically_derived]"
               "impl$lifetime_generics @Decode<$lifetime> for ::std::boxed::Box<$ident$type_generics> $where_clause {"
               "    fn decode<R: @Reader<$lifetime>>(reader: &mut R) -> @Result<Self> {"
               "        <$ident$type_generics as @Decode<$lifetime>>::decode(reader).map(::std::boxed::Box::new)"
               "    }"
               "}"
               "#[automatically_derived]"
               "impl$impl_generics @Tagged for ::std::boxed::Box<$ident$type_generics> $where_clause {"
               "    fn tag(&self) -> @Tag {"
               "        @Tagged::tag(&**self)"
               "    }"
               "}"_tpl,
               holes);
    if (!tag_clash.generic) {
        quote_into(out,
                   "#[automatically_derived]"
                   "impl$impl_generics @DecodeTags for ::std::boxed::Box<$ident$type_generics> $where_clause {"
                   "    const TAGS: @TagSet = <$ident$type_generics as @DecodeTags>::TAGS;"
                   "}"_tpl,
                   holes);
    }
    if (reader_type != "R") rename_written(out, "R", reader_type, boxed);
    tag_clash.into(out);
    return out;
}

}  // namespace tavrin
