#include "sequence.hpp"

#include <utility>

#include "local_names.hpp"
#include "syntax/generics.hpp"
#include "syntax/quote.hpp"

namespace tavrin {

Result<DeriveSequence> DeriveSequence::new_(DeriveItem item) {
    if (item.kind != ItemKind::Struct) {
        return error_at(item.ident, "can't derive `Sequence` on this type: only `struct` types are allowed");
    }
    TVR_ASSIGN(TypeAttrs type_attrs, TypeAttrs::parse(item.attrs));
    DeriveSequence model{item.ident, std::move(item.generics), {}};
    model.fields.reserve(item.fields.fields.size());
    for (const Field& field : item.fields.fields) {
        Result<SequenceField> f = SequenceField::new_(field, type_attrs);
        if (!f) return std::move(f).error();
        model.fields.push_back(std::move(f).value());
    }
    TVR_ASSIGN(model.tag_clash, TagClashCheck::sequence(model.generics, model.fields));
    if (type_attrs.own_tag) {
        model.own_tag = Tag::OfClass(type_attrs.own_tag->tag_class, true, type_attrs.own_tag->number);
        model.explicit_own_tag = type_attrs.tag_mode == TagMode::Explicit;
    }
    return model;
}

namespace {

// Names that the implementations bind themselves.
const char* const kWrittenNames[] = {"reader", "header", "writer", "R", "value", "cs", "default_value", "field_name"};
constexpr std::size_t kWrittenCount = sizeof kWrittenNames / sizeof kWrittenNames[0];

}  // namespace

TokenStream DeriveSequence::to_tokens() const {
    SequenceGenerics g = sequence_generics(generics, default_lifetime());

    // The identifiers of the item that the implementations may name, in
    // the order given to `visit`.
    auto item_idents = [&](auto&& visit) {
        for (const GenericParam& p : generics.params) visit(TokenRange(p.name));
        for (const SequenceField& field : fields) {
            visit(TokenRange(&field.ident, &field.ident + 1));
            if (field.attrs.default_fn) visit(TokenRange(*field.attrs.default_fn));
            visit(TokenRange(field.field_type));
        }
    };
    // The names a generated name must not take: the item's and the written
    // ones. Gathered only when a name has to step aside, which few items need.
    std::optional<NameSet> taken_names;
    auto taken = [&]() -> NameSet& {
        if (!taken_names) {
            NameSet& names = taken_names.emplace();
            names.names.reserve(generics.params.size() + fields.size() * 5 + kWrittenCount);
            item_idents([&](TokenRange tokens) { collect_user_idents(tokens, names); });
            names.insert(std::begin(kWrittenNames), std::end(kWrittenNames));
        }
        return *taken_names;
    };
    // The single-identifier DEFAULT functions that the decoder calls where
    // its locals are bound.
    Vec<std::optional<std::string>> default_names;
    default_names.reserve(fields.size());
    for (const SequenceField& field : fields) {
        default_names.push_back(field.attrs.default_fn ? local_path_name(*field.attrs.default_fn) : std::nullopt);
    }
    // Each such function with the last field that calls it, by name, so
    // that a field learns in one search whether a later one calls it.
    Vec<std::pair<std::string_view, std::size_t>> last_call;
    for (std::size_t j = 0; j < default_names.size(); ++j) {
        if (default_names[j]) last_call.emplace_back(*default_names[j], j);
    }
    heap_sort(last_call.begin(), last_call.end(), [](const auto& a, const auto& b) { return a < b; });
    auto called_as_default = [&](std::string_view name, std::size_t from) {
        // The first entry whose name sorts after `name`.
        std::size_t lo = 0;
        std::size_t hi = last_call.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (name < last_call[mid].first) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo != 0 && last_call[lo - 1].first == name && last_call[lo - 1].second >= from;
    };

    Vec<std::optional<Token>> locals;
    locals.reserve(fields.size());
    bool reader_bound = false;  // a field named `reader` that later fields would read from
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SequenceField& field = fields[i];
        // A field named like a DEFAULT function of a later field is bound
        // under another name, so that the function stays callable.
        std::optional<Token> local;
        if (called_as_default(field.ident.text, i + 1)) {
            local = make_ident(fresh_name(field.ident.text, taken()));
            taken().insert(local->text);
        }
        reader_bound |= field.ident.text == "reader" && i + 1 < fields.size();
        locals.push_back(std::move(local));
    }
    // Which field is being read, for the path of an error: the first one
    // is where the runtime starts, each later one is assigned before its
    // statement, and none after the last (bytes after it are the type's).
    auto field_decoders = [&](TokenStream& out) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) quote_into(out, "*field_name = $name;"_tpl, {{"name", path_literal(fields[i].ident)}});
            fields[i].decode_into(out, locals[i]);
        }
        if (!fields.empty()) quote_into(out, "*field_name = \"\";"_tpl);
    };
    auto field_encodings = [&](TokenStream& out) {
        for (const SequenceField& field : fields) {
            if (field.encodes_bare()) {
                quote_into(out, "self.$ident.encode(writer)?;"_tpl, {{"ident", field.ident}});
                continue;
            }
            field.encode_into(out);
            quote_into(out, ".encode(writer)?;"_tpl);
        }
    };
    auto field_names = [&](TokenStream& out) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out.push_back(make_punct(','));
            if (locals[i]) {
                quote_into(out, "$ident: $local"_tpl, {{"ident", fields[i].ident}, {"local", *locals[i]}});
            } else {
                out.push_back(fields[i].ident);
            }
        }
    };

    Vec<Hole> holes = {{"impl_generics", g.split.impl_generics},
                               {"lifetime", g.lifetime},
                               {"ident", ident},
                               {"type_generics", g.split.type_generics},
                               {"where_clause", g.split.where_clause},
                               Hole::lazy("field_decoders", field_decoders),
                               Hole::lazy("field_names", field_names),
                               Hole::lazy("field_encodings", field_encodings)};
    // The three impls hold a few hundred tokens of their own and about a
    // hundred and fifty a field: room for them at once spares moving what
    // is already there.
    TokenStream decode;
    decode.reserve(fields.size() * 164 + 680);
    Token type_name = path_literal(ident);
    Token first_name = fields.empty() ? make_literal("\"\"") : path_literal(fields.front().ident);
    holes.push_back({"type_name", type_name});
    holes.push_back({"first_name", first_name});
    auto checks = [&](TokenStream& out) {
        for (const SequenceField& field : fields) {
            if (field.needs_option_check()) field.check_into(out);
        }
    };
    holes.push_back(Hole::lazy("checks", checks));
    // The content, read by the runtime, which tells an error on its way out
    // the field it arose in (a struct without fields has none to tell): the
    // SEQUENCE's, or for an EXPLICIT tag of the type's own the whole
    // SEQUENCE element inside it.
    TokenStream name_param = fields.empty() ? quote("_"_tpl) : quote("field_name"_tpl);
    holes.push_back({"name_param", name_param});
    quote_into(decode,
        explicit_own_tag
            ? "#[automatically_derived] impl$impl_generics @DecodeValue<$lifetime> for $ident$type_generics $where_clause {"
              "    fn decode_value<R: @Reader<$lifetime>>(reader: &mut R, header: @Header,) -> @Result<Self> {"
              "        use @rt::{Decode as _, DecodeValue as _, Reader as _};"
              "        $checks"
              "        @decode_fields($type_name, $first_name, |$name_param| @asn1::read_explicit(reader, header, @Tag::Sequence, |reader| {"
              "            $field_decoders Ok(Self { $field_names })"
              "        }))"
              "    }"
              "}"_tpl
            : "#[automatically_derived] impl$impl_generics @DecodeValue<$lifetime> for $ident$type_generics $where_clause {"
              "    fn decode_value<R: @Reader<$lifetime>>(reader: &mut R, header: @Header,) -> @Result<Self> {"
              "        use @rt::{Decode as _, DecodeValue as _, Reader as _};"
              "        $checks"
              "        reader.read_fields(header.length, $type_name, $first_name, |reader, $name_param| {"
              "            $field_decoders Ok(Self { $field_names })"
              "        })"
              "    }"
              "}"_tpl,
        holes);
    // The decoder's own names step aside where the item would shadow them
    // or be shadowed by them: the reader for a field that later fields would
    // read from, or for a DEFAULT function of its name; the header for such a
    // function; the reader's type for a parameter or type named `R`.
    if (reader_bound || called_as_default("reader", 0)) rename_written(decode, "reader", fresh_name("reader", taken()));
    if (called_as_default("header", 0)) rename_written(decode, "header", fresh_name("header", taken()));
    bool holds_r = false;
    item_idents([&](TokenRange tokens) { holds_r = holds_r || holds_user_ident(tokens, "R"); });
    if (holds_r) rename_written(decode, "R", fresh_name("R", taken()));
    // The local that names the field being read, where a field's binding
    // would shadow it or it would shadow a DEFAULT function.
    bool name_bound = called_as_default("field_name", 0);
    for (const SequenceField& field : fields) name_bound |= field.ident.text == "field_name";
    if (name_bound) rename_written(decode, "field_name", fresh_name("field_name", taken()));
    TokenStream out = std::move(decode);
    std::size_t encode = out.size();
    if (explicit_own_tag) {
        // The SEQUENCE inside the type's own tag, and the content that the
        // tag wraps: that whole element.
        quote_into(out,
            "#[automatically_derived] impl$impl_generics @asn1::ExplicitInner for $ident$type_generics $where_clause {"
            "    fn inner_tag(&self) -> @Tag { @Tag::Sequence }"
            "    fn encode_inner_value(&self, writer: &mut impl @Writer) -> @Result<()> {"
            "        use @Encode as _;"
            "        $field_encodings"
            "        Ok(())"
            "    }"
            "}"_tpl,
            holes);
    } else {
        quote_into(out,
            "#[automatically_derived] impl$impl_generics @EncodeValue for $ident$type_generics $where_clause {"
            "    fn encode_value(&self, writer: &mut impl @Writer) -> @Result<()> {"
            "        use @Encode as _;"
            "        $field_encodings"
            "        Ok(())"
            "    }"
            "}"_tpl,
            holes);
    }
    // A DEFAULT function named `writer` is called where the writer is bound.
    if (called_as_default("writer", 0)) rename_written(out, "writer", fresh_name("writer", taken()), encode);
    if (own_tag) {
        if (explicit_own_tag) explicit_own_tag_encoder_into(out, holes);
        quote_into(out,
                   "#[automatically_derived] impl$impl_generics @FixedTag for $ident$type_generics $where_clause {"
                   "    const TAG: @Tag = $own_tag;"
                   "}"_tpl,
                   {{"impl_generics", g.split.impl_generics},
                    {"ident", ident},
                    {"type_generics", g.split.type_generics},
                    {"where_clause", g.split.where_clause},
                    {"own_tag", own_tag->to_tokens()}});
    } else {
        quote_into(out, "#[automatically_derived] impl$impl_generics @Sequence<$lifetime> for $ident$type_generics $where_clause {}"_tpl,
                   holes);
    }
    tag_clash.into(out);
    return out;
}

}  // namespace tavrin
