/*
 * Turns a declaration's parsed generics into the token lists that go after `impl` and after the
 * type's name. Both lists come from one emitter, which takes a form: the impl form declares the
 * parameters, the type form just names them. The sequence and choice builders start from that
 * split and settle which lifetime the implementation uses, adding the caller's default to the impl
 * side when the item declares none. Nothing here changes the caller's generics.
 */
#include "syntax/generics.hpp"

namespace tavrin {
namespace {

enum class Form { Impl, Type };

void emit_param(TokenStream& out, const GenericParam& p, Form form) {
    if (form == Form::Type) {
        append(out, p.name);
    } else {
        append(out, p.attrs);
        append(out, p.const_kw);
        append(out, p.name);
        // A colon with no bounds after it (`T:`) is dropped with them; a
        // const parameter always has its type.
        if (!p.bounds.empty()) {
            append(out, p.colon);
            append(out, p.bounds);
        }
    }
    // The comma is kept as written in both forms, so a trailing one survives: `<T,>` stays `<T,>`.
    if (p.comma) out.push_back(*p.comma);
}

TokenStream emit_list(const Generics& g, Form form) {
    TokenStream out;
    if (g.params.empty()) return out;
    out.push_back(g.lt ? *g.lt : make_punct('<'));
    // The bracket may be the declaration's own token, glued there to a neighbour that does not
    // follow it here.
    out.back().joint = false;
    const GenericParam* last_lifetime = nullptr;
    for (const GenericParam& p : g.params) {
        if (p.kind != GenericKind::Lifetime) continue;
        emit_param(out, p, form);
        last_lifetime = &p;
    }
    bool first_other = true;
    for (const GenericParam& p : g.params) {
        if (p.kind == GenericKind::Lifetime) continue;
        // For `<T, 'a>` the lifetime moves to the front but was written last, without a comma;
        // this adds one, giving `<'a, T,>`.
        if (first_other && last_lifetime != nullptr && !last_lifetime->comma) out.push_back(make_punct(','));
        first_other = false;
        emit_param(out, p, form);
    }
    out.push_back(g.gt ? *g.gt : make_punct('>'));
    out.back().joint = false;
    return out;
}

}  // namespace

SplitGenerics split_generics(const Generics& generics) {
    SplitGenerics s;
    s.impl_generics = emit_list(generics, Form::Impl);
    s.type_generics = emit_list(generics, Form::Type);
    if (generics.where_kw && !generics.where_predicates.empty()) {
        s.where_clause.push_back(*generics.where_kw);
        append(s.where_clause, generics.where_predicates);
    }
    return s;
}

Generics with_leading_lifetime(Generics generics, const TokenStream& lifetime) {
    GenericParam p = lifetime_param(lifetime);
    // A comma is needed only when another parameter follows: `<T>` becomes `<'x, T>`, an empty
    // list `<'x>`.
    if (!generics.params.empty()) p.comma = make_punct(',');
    generics.params.insert(generics.params.begin(), std::move(p));
    return generics;
}

TokenStream default_lifetime() {
    return TokenStream{make_punct('\'', true), make_ident("__tavrin_lifetime")};
}

SequenceGenerics sequence_generics(const Generics& generics, const TokenStream& default_lifetime) {
    SequenceGenerics g;
    g.split = split_generics(generics);
    if (const GenericParam* first = generics.first_lifetime()) {
        g.lifetime = first->name;
    } else {
        g.lifetime = default_lifetime;
        // Only the impl list is replaced. The type does not declare the added lifetime, so its own
        // argument list must not name it.
        g.split.impl_generics = split_generics(with_leading_lifetime(generics, default_lifetime)).impl_generics;
    }
    return g;
}

bool first_lifetime_suffices(const Generics& generics) {
    const auto& params = generics.params;
    bool one_lifetime = params.size() == 1 && params.front().kind == GenericKind::Lifetime;
    return (params.empty() || one_lifetime) && generics.where_predicates.empty();
}

ChoiceGenerics choice_generics(const Generics& generics, const TokenStream& default_lifetime) {
    ChoiceGenerics g;
    // This branch uses the lifetime's name alone, dropping its bounds and attributes. With no
    // parameters the lists are `<>`, where `emit_list` would give no tokens.
    if (first_lifetime_suffices(generics)) {
        const GenericParam* first = generics.first_lifetime();
        TokenStream type_lifetime = first ? first->name : TokenStream{};
        g.lifetime = first ? first->name : default_lifetime;
        auto bracketed = [](const TokenStream& inside) {
            TokenStream out{make_punct('<')};
            append(out, inside);
            out.push_back(make_punct('>'));
            return out;
        };
        g.lifetime_generics = bracketed(g.lifetime);
        g.impl_generics = bracketed(type_lifetime);
        g.type_generics = g.impl_generics;
        return g;
    }
    SequenceGenerics s = sequence_generics(generics, default_lifetime);
    g.lifetime = std::move(s.lifetime);
    g.lifetime_generics = std::move(s.split.impl_generics);
    // Split again from the declared generics, since the list in `s` may contain the added default
    // lifetime.
    g.impl_generics = split_generics(generics).impl_generics;
    g.type_generics = std::move(s.split.type_generics);
    g.where_clause = std::move(s.split.where_clause);
    return g;
}

TokenStream value_ord_lifetimes(const Generics& generics) {
    const GenericParam* first = generics.first_lifetime();
    return first ? first->name : TokenStream{};
}

}  // namespace tavrin
