#include "tag_clash.hpp"

#include <string>
#include <string_view>

#include "syntax/quote.hpp"

namespace tavrin {
namespace {

using Component = TagClashCheck::Component;

// The room for a message that the runtime's `TagClash::new` gives.
constexpr std::size_t kDefaultRoom = 900;

bool has_type_or_const_params(const Generics& generics) {
    for (const GenericParam& p : generics.params) {
        if (p.kind != GenericKind::Lifetime) return true;
    }
    return false;
}

// Whether a free constant can name `tokens`: not when they name `Self`, nor
// when they bind lifetimes of their own (`for<'a>`), which may shadow the
// item's.
bool nameable(TokenRange tokens) {
    for (const Token* t = tokens.begin; t != tokens.end; ++t) {
        if (t->is_ident("Self") || t->is_ident("for")) return false;
    }
    return true;
}

// Whether `name` is one of the item's lifetime parameters (without its `'`).
bool is_item_lifetime(Text name, const Generics& generics) {
    for (const GenericParam& p : generics.params) {
        if (p.kind == GenericKind::Lifetime && p.name.size() == 2 && p.name[1].text == name) return true;
    }
    return false;
}

// `tokens` as a free constant names them: the item's lifetimes become
// `'static` (a constant has no lifetime parameters, and a type's tags do not
// depend on them).
TokenStream outside_the_item(TokenRange tokens, const Generics& generics) {
    TokenStream out = tokens.to_stream();
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (!out[i].is_punct('\'') || out[i + 1].kind != TokenKind::Ident) continue;
        if (is_item_lifetime(out[i + 1].text, generics)) out[i + 1] = make_ident("static");
    }
    return out;
}

bool same_tag(const Tag& a, const Tag& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Tag::Kind::Universal) return a.universal == b.universal;
    return a.number == b.number;
}

std::string tag_text(const Tag& tag) {
    switch (tag.kind) {
        case Tag::Kind::Universal: return std::string(keyword(tag.universal));
        case Tag::Kind::Application: return "[APPLICATION " + tag.number.to_string() + "]";
        case Tag::Kind::Private: return "[PRIVATE " + tag.number.to_string() + "]";
        case Tag::Kind::ContextSpecific: break;
    }
    return "[" + tag.number.to_string() + "]";
}

std::string name(const Token& ident) { return "`" + std::string(ident.text.data(), ident.text.size()) + "`"; }

// The message for `second` clashing with `first`, whose tags the
// attributes fix as `tag`. (Checks of tags from types write theirs with the
// runtime's `TagClash`.)
std::string clash_message(bool choice, const Component& first, const Component& second, const Tag& tag) {
    std::string same = "the same tag (" + tag_text(tag) + ")";
    if (choice) {
        return name(second.ident) + " has " + same + " as the alternative " + name(first.ident) +
               ": the alternatives of a CHOICE need distinct tags";
    }
    return name(second.ident) + " has " + same + " as the " + first.presence + " field " + name(first.ident) +
           " before it: when " + name(first.ident) + " is absent, " + name(second.ident) + " would be decoded as " +
           name(first.ident);
}

// The literal `i`: a text in constant storage for the usual few
// components.
Token index_literal(std::size_t i) {
    static const char* const kSmall[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                         "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25",
                                         "26", "27", "28", "29", "30", "31"};
    if (i >= sizeof kSmall / sizeof kSmall[0]) return make_literal(std::to_string(i));
    Token t;
    t.kind = TokenKind::Literal;
    t.text = kSmall[i];
    return t;
}

// A constant `TagSet` expression of the component's tags, appended to `out`.
// A tag that the attributes fix, of a number below 32, is written as its
// bit in the set, which costs the compiler least.
void set_of_into(TokenStream& out, const Component& c, bool choice) {
    if (!c.tag) {
        if (choice) {
            quote_into(out, "@TagSet::of(<$path as @FixedTag>::TAG)"_tpl, {{"path", c.type}});
        } else {
            quote_into(out, "<@DecodeTagsOf<$type>>::TAGS"_tpl, {{"type", c.type}});
        }
        return;
    }
    if (c.tag->kind == Tag::Kind::Universal) {
        quote_into(out, "@TagSet::bit($bit)"_tpl, {{"bit", index_literal(universal_number(c.tag->universal))}});
        return;
    }
    std::uint32_t n = c.tag->number.value();
    if (n < 32) {
        std::uint32_t klass = 0;
        switch (c.tag->kind) {
            case Tag::Kind::Application: klass = 1; break;
            case Tag::Kind::ContextSpecific: klass = 2; break;
            case Tag::Kind::Private: klass = 3; break;
            case Tag::Kind::Universal: break;
        }
        quote_into(out, "@TagSet::bit($bit)"_tpl, {{"bit", index_literal(32 * klass + n)}});
        return;
    }
    // A large number (of an application or private tag; context-specific
    // ones stop at 30) as the tag itself.
    Tag primitive = *c.tag;
    primitive.constructed = false;
    quote_into(out, "@TagSet::of($tag)"_tpl, {{"tag", primitive.to_tokens()}});
}

// Compares `first` with `second`: an error now when both tags are known;
// else whether the compiler must compare them. Components of unknown tags
// are left out.
Result<bool> consider(const TagClashCheck& check, std::size_t first, std::size_t second) {
    const Component& a = check.components[first];
    const Component& b = check.components[second];
    if (a.tag && b.tag) {
        if (same_tag(*a.tag, *b.tag)) return error_at(b.ident, clash_message(check.choice, a, b, *a.tag));
        return false;
    }
    return !check.generic && (a.tag || a.nameable) && (b.tag || b.nameable);
}

// Records the check of `second` against the components from `from` on,
// when some pair of them needs the compiler.
Status consider_all(TagClashCheck& check, std::size_t from, std::size_t second) {
    bool needed = false;
    for (std::size_t first = from; first < second; ++first) {
        TVR_ASSIGN(bool compare, consider(check, first, second));
        needed |= compare;
    }
    if (needed) check.checks.push_back({from, second});
    return ok_status();
}

// Calls `f(i)` for each component `i` that takes part in a check, in
// order; the checks' ranges are in order of their ends, so one pass finds
// them.
template <typename F>
void for_each_used(const TagClashCheck& check, F&& f) {
    std::size_t marked = 0;  // components before this one are visited or need not be
    for (const TagClashCheck::Check& c : check.checks) {
        for (std::size_t i = c.from > marked ? c.from : marked; i <= c.second; ++i) f(i);
        marked = c.second + 1;
    }
}

// Fills in `type` for each component of a check whose tag comes from its
// type, from `types` (one range per component).
void take_types(TagClashCheck& check, const Vec<TokenRange>& types, const Generics& generics) {
    for_each_used(check, [&](std::size_t i) {
        Component& c = check.components[i];
        if (!c.tag && c.nameable) c.type = outside_the_item(types[i], generics);
    });
}

const Token* skip_invisible(TokenRange* type) {
    while (type->size() >= 2 && type->begin->is_open(Delim::None) && group_close(type->begin, type->end) == type->end - 1) {
        ++type->begin;
        --type->end;
    }
    return type->begin;
}

}  // namespace

bool is_option_type(TokenRange type) {
    const Token* p = skip_invisible(&type);
    const Token* end = type.end;
    if (is_path_sep(p, end)) p += 2;
    // `std::option::` or `core::option::`
    if (end - p >= 6 && (p->is_ident("std") || p->is_ident("core")) && is_path_sep(p + 1, end) &&
        (p + 3)->is_ident("option") && is_path_sep(p + 4, end)) {
        p += 6;
    }
    if (p == end || !p->is_ident("Option")) return false;
    ++p;
    if (is_path_sep(p, end)) p += 2;  // `Option::<T>`
    return p != end && p->is_punct('<') && (end - 1)->is_punct('>') && p != end - 1;
}

Result<TagClashCheck> TagClashCheck::sequence(const Generics& generics, const Vec<SequenceField>& fields) {
    TagClashCheck check;
    check.generic = has_type_or_const_params(generics);
    check.components.reserve(fields.size());
    Vec<TokenRange> types;
    types.reserve(fields.size());
    for (const SequenceField& field : fields) {
        const FieldAttrs& attrs = field.attrs;
        Component c{field.ident, nullptr, std::nullopt, false, {}};
        if (attrs.default_fn) {
            c.presence = "DEFAULT";
        } else if (attrs.optional) {
            c.presence = "OPTIONAL";
        }
        if (attrs.context_specific) {
            c.tag = Tag::OfClass(attrs.tag_class, false, *attrs.context_specific);
        } else if (attrs.asn1_type) {
            c.tag = Tag::Universal(*attrs.asn1_type);
        } else {
            // The field decodes as its type does; an `Option` is absent when
            // the next tag is not one of its inner type's.
            if (c.presence == nullptr && is_option_type(TokenRange(field.field_type))) c.presence = "OPTIONAL";
            c.nameable = nameable(TokenRange(field.field_type));
        }
        check.components.push_back(std::move(c));
        types.push_back(TokenRange(field.field_type));
    }
    // Each field against the optional ones of the run it ends or continues:
    // those after the last required field before it.
    std::size_t run_start = 0;
    for (std::size_t second = 0; second < check.components.size(); ++second) {
        TVR_TRY(consider_all(check, run_start, second));
        if (check.components[second].presence == nullptr) run_start = second + 1;
    }
    take_types(check, types, generics);
    return check;
}

Result<TagClashCheck> TagClashCheck::choice_of(const Generics& generics, const Vec<ChoiceVariant>& variants) {
    TagClashCheck check;
    check.choice = true;
    check.generic = has_type_or_const_params(generics);
    check.components.reserve(variants.size());
    Vec<TokenRange> types;
    types.reserve(variants.size());
    for (const ChoiceVariant& variant : variants) {
        Component c{variant.ident, nullptr, std::nullopt, false, {}};
        if (const Tag* tag = variant.tag.tag()) {
            c.tag = *tag;
            types.emplace_back();
        } else {
            types.push_back(TokenRange(*variant.tag.path()));
            c.nameable = nameable(types.back());
        }
        check.components.push_back(std::move(c));
    }
    for (std::size_t second = 0; second < check.components.size(); ++second) TVR_TRY(consider_all(check, 0, second));
    take_types(check, types, generics);
    return check;
}

void tag_set_union_into(TokenStream& out, const Vec<TokenRange>& tags) {
    auto list = [&](TokenStream& out) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (i > 0) out.push_back(make_punct(','));
            append(out, tags[i].begin, tags[i].end);
        }
    };
    quote_into(out, "@TagSet::of_all(&[$tags])"_tpl, {Hole::lazy("tags", list)});
}

TokenStream TagClashCheck::to_tokens() const {
    TokenStream out;
    into(out);
    return out;
}

void TagClashCheck::into(TokenStream& out) const {
    if (checks.empty()) return;

    // Only the components that take part, indexed in order; one whose type
    // a constant cannot name has no known tags.
    // One block: each component's index, then the indices taking part; in
    // place for the usual few components.
    std::size_t in_place[64];
    Vec<std::size_t> indices;
    std::size_t* index = in_place;
    if (2 * components.size() > sizeof in_place / sizeof in_place[0]) {
        indices.resize(2 * components.size());
        index = indices.data();
    }
    for (std::size_t i = 0; i < components.size(); ++i) index[i] = 0;
    std::size_t* taking_part = index + components.size();
    std::size_t taking = 0;
    std::size_t longest = 0;
    for_each_used(*this, [&](std::size_t i) {
        index[i] = taking;
        taking_part[taking++] = i;
        if (components[i].ident.text.size() > longest) longest = components[i].ident.text.size();
    });
    auto sets = [&](TokenStream& out) {
        for (std::size_t k = 0; k < taking; ++k) {
            if (k > 0) out.push_back(make_punct(','));
            const Component& c = components[taking_part[k]];
            if (c.tag || c.nameable) {
                set_of_into(out, c, choice);
            } else {
                quote_into(out, "@TagSet::NONE"_tpl, {});
            }
        }
    };
    // The names in one text, as the runtime's `TagClash` reads them: apart
    // by spaces, an OPTIONAL field's marked `?` and a DEFAULT field's `=`.
    std::string names;
    for (std::size_t k = 0; k < taking; ++k) {
        const Component& c = components[taking_part[k]];
        if (k > 0) names += ' ';
        if (c.presence != nullptr) names += std::string_view(c.presence) == "DEFAULT" ? '=' : '?';
        names.append(c.ident.text.data(), c.ident.text.size());
    }
    // Room for the longest message, its fixed words and five names, when
    // the runtime's default is too small.
    std::size_t room = 128 + 5 * longest;
    TokenStream clash = room <= kDefaultRoom
        ? quote("@TagClash::new"_tpl)
        : quote("@TagClash::<$room>::with_room"_tpl, {{"room", make_literal(std::to_string(room))}});
    auto compare = [&](TokenStream& out) {
        for (const Check& c : checks) {
            const Component& second = components[c.second];
            std::size_t start = out.size();
            quote_into(out, choice ? "clash.choice($from, $at);"_tpl : "clash.sequence($from, $at);"_tpl,
                       {{"from", index_literal(index[c.from])}, {"at", index_literal(index[c.second])}});
            // The call and its parentheses carry the later component's span:
            // the compiler reports the failed evaluation there.
            std::size_t open = start;
            while (!out[open].is_open(Delim::Paren)) out[open++].span = second.ident.span;
            out[open].span = second.ident.span;
            out[out.size() - 2].span = second.ident.span;  // the `)` before the `;`
        }
    };
    // A field's type reaches its tags through a fallback for types that
    // declare none; an alternative's type is always a `FixedTag`.
    TemplateText text = choice ? "const _: () = { let clash = $clash(&[$sets], $names); $compare };"_tpl
                               : "const _: () = {"
                                 "    #[allow(unused_imports)] use @DecodeTagsFallback as _;"
                                 "    let clash = $clash(&[$sets], $names);"
                                 "    $compare"
                                 "};"_tpl;
    quote_into(out, text,
               {{"clash", clash}, Hole::lazy("sets", sets), {"names", make_literal(string_literal(names))},
                Hole::lazy("compare", compare)});
}

}  // namespace tavrin
