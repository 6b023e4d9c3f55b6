#include "syntax/item.hpp"

#include <cstdint>

namespace tavrin {
namespace {

// The matching Close of every Open of the input, found in one pass, so that
// stepping over a group costs one look-up rather than a walk over it; and
// the number of bracket groups, the most attributes there can be.
class Groups {
public:
    // The entries' storage is kept per thread from one item to the next,
    // since every derive reads one (up to a size worth keeping).
    Groups() { close_.swap(spare()); }
    ~Groups() {
        if (close_.capacity() <= kKept) close_.swap(spare());
    }
    Groups(const Groups&) = delete;
    Groups& operator=(const Groups&) = delete;

    // False when the delimiters do not balance.
    bool build(const Token* begin, const Token* end) {
        constexpr std::size_t kNone = SIZE_MAX;
        base_ = begin;
        close_.resize(static_cast<std::size_t>(end - begin));
        // While a group is open, its entry holds the index of the group open
        // around it: the entries form the stack of open groups.
        std::size_t top = kNone;
        std::size_t* close = close_.data();
        const std::size_t n = close_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Token& t = begin[i];
            if (t.kind == TokenKind::Open) {
                brackets_ += t.delim == Delim::Bracket;
                close[i] = top;
                top = i;
            } else if (t.kind == TokenKind::Close) {
                if (top == kNone || begin[top].delim != t.delim) return false;
                std::size_t outer = close[top];
                close[top] = i;
                top = outer;
            }
        }
        return top == kNone;
    }
    // The number of bracket groups: at least the number of attributes.
    std::size_t brackets() const { return brackets_; }
    // The Close of the Open at `open`, or `end` when it lies at or past `end`.
    const Token* close(const Token* open, const Token* end) const {
        const Token* c = base_ + close_[static_cast<std::size_t>(open - base_)];
        return c < end ? c : end;
    }

private:
    static constexpr std::size_t kKept = 1 << 14;
    static Vec<std::size_t>& spare() {
        static thread_local Vec<std::size_t> entries;
        return entries;
    }

    const Token* base_ = nullptr;
    Vec<std::size_t> close_;
    std::size_t brackets_ = 0;
};

// Reads a flat token run; every step moves over one whole token tree. With
// the input's groups known, steps over groups look their ends up.
class Cursor {
public:
    Cursor(const Token* begin, const Token* end, const Groups* groups = nullptr)
        : pos_(begin), end_(end), groups_(groups) {}

    bool at_end() const { return pos_ == end_; }
    const Token* pos() const { return pos_; }
    const Token* end() const { return end_; }
    const Groups* groups() const { return groups_; }
    const Token& peek() const { return *pos_; }
    const Token* peek_at(std::size_t n) const {
        const Token* p = pos_;
        for (std::size_t i = 0; i < n && p != end_; ++i) p = skip(p);
        return p == end_ ? nullptr : p;
    }

    bool peek_punct(char c) const { return !at_end() && pos_->is_punct(c); }
    bool peek_ident(std::string_view word) const { return !at_end() && pos_->is_ident(word); }
    bool peek_open(Delim d) const { return !at_end() && pos_->is_open(d); }

    TokenRange take_tree() {
        const Token* b = pos_;
        pos_ = skip(pos_);
        return TokenRange(b, pos_);
    }
    // Moves to `p`, the end of trees read from the cursor's position.
    void skip_to(const Token* p) { pos_ = p; }
    Token take() {
        Token t = *pos_;
        ++pos_;
        return t;
    }
    // The contents of the group at the cursor, which is consumed.
    Cursor enter() {
        const Token* close = close_of(pos_);
        Cursor inner(pos_ + 1, close, groups_);
        if (close != end_) inner.end_span_ = close->span;
        pos_ = close == end_ ? end_ : close + 1;
        return inner;
    }
    SpanId close_span_of_current() const {
        const Token* close = close_of(pos_);
        return close == end_ ? kCallSite : close->span;
    }

    Error error(const std::string& message) const {
        if (at_end()) return error_at(end_span_, "unexpected end of input, " + message);
        return error_at(*pos_, message);
    }

private:
    // The matching Close of the Open at `p`, or `end_`.
    const Token* close_of(const Token* p) const {
        if (groups_ != nullptr && p != end_ && p->kind == TokenKind::Open) return groups_->close(p, end_);
        return group_close(p, end_);
    }
    // Past the tree at `p` (which is not `end_`).
    const Token* skip(const Token* p) const {
        if (p->kind != TokenKind::Open) return p + 1;
        const Token* close = close_of(p);
        return close == end_ ? end_ : close + 1;
    }

    const Token* pos_;
    const Token* end_;
    const Groups* groups_;
    SpanId end_span_ = kCallSite;  // where running out of tokens is reported: a group's closing delimiter
};

// `>` that is part of `->` or `=>` closes nothing.
bool is_arrow_gt(const Token* prev, const Token& t) {
    return t.is_punct('>') && prev != nullptr && prev->joint && (prev->is_punct('-') || prev->is_punct('='));
}

// Reads tokens up to (not including) a stop token at angle depth 0. `stop`
// decides on each candidate; groups are taken whole. When `angles` is false,
// `<` and `>` are ordinary tokens (expressions).
template <typename Stop>
TokenRange read_run(Cursor& c, bool angles, Stop stop) {
    const Token* first = c.pos();
    long depth = 0;
    const Token* prev = nullptr;
    while (!c.at_end()) {
        const Token& t = c.peek();
        if (depth == 0 && stop(t, prev)) break;
        if (angles && t.is_punct('<')) ++depth;
        if (angles && t.is_punct('>') && !is_arrow_gt(prev, t) && depth > 0) --depth;
        prev = c.pos();
        c.take_tree();
    }
    // The trees taken lie one after the other.
    return TokenRange(first, c.pos());
}

bool is_restricted_vis(Cursor c) {
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`.
    if (!c.peek_open(Delim::Paren)) return false;
    Cursor inner = c.enter();
    if (inner.at_end()) return false;
    if (inner.peek_ident("in")) return true;
    if (inner.peek_ident("crate") || inner.peek_ident("self") || inner.peek_ident("super")) {
        inner.take();
        return inner.at_end();
    }
    return false;
}

TokenRange parse_visibility(Cursor& c) {
    const Token* first = c.pos();
    if (c.peek_ident("pub")) {
        c.take();
        if (is_restricted_vis(c)) c.take_tree();
        return TokenRange(first, c.pos());
    }
    if (c.peek_ident("crate") && !(c.peek_at(1) && c.peek_at(1)->is_punct(':'))) {
        c.take();
        return TokenRange(first, c.pos());
    }
    // A visibility handed over from a `macro_rules!` fragment arrives in an
    // invisible group: empty, or starting with `pub`.
    if (c.peek_open(Delim::None)) {
        Cursor probe = c;
        Cursor inner = probe.enter();
        if (inner.at_end() || inner.peek_ident("pub")) return c.take_tree();
    }
    return TokenRange(first, first);
}

// Reads one outer attribute at `*pos`, advancing `*pos`; `groups` (or null)
// are the input's.
Result<Attribute> read_attribute(const Token** pos, const Token* end, const Groups* groups) {
    Cursor c(*pos, end, groups);
    Attribute attr;
    const Token* first = c.pos();
    if (!c.peek_punct('#')) return c.error("expected `#`");
    c.take();
    if (c.peek_punct('!')) return c.error("inner attributes are not allowed here");
    if (!c.peek_open(Delim::Bracket)) return c.error("expected `[`");
    Cursor body = c.enter();
    // `#[$m]` with a `meta` fragment: the contents arrive in an invisible group.
    if (body.peek_open(Delim::None) && !body.at_end()) {
        Cursor probe = body;
        probe.take_tree();
        if (probe.at_end()) body = body.enter();
    }
    // The path's tokens lie one after the other.
    const Token* path = body.pos();
    if (body.peek_punct(':') && body.peek_at(1) && body.peek_at(1)->is_punct(':')) {
        body.take();
        body.take();
    }
    while (true) {
        if (body.at_end() || body.peek().kind != TokenKind::Ident) return body.error("expected identifier");
        body.take();
        if (body.peek_punct(':') && body.peek_at(1) && body.peek_at(1)->is_punct(':')) {
            body.take();
            body.take();
            continue;
        }
        break;
    }
    attr.path = TokenRange(path, body.pos());
    if (body.at_end()) {
        attr.style = AttrStyle::Path;
    } else if (body.peek_punct('=')) {
        attr.style = AttrStyle::NameValue;
        body.take();
        attr.args = TokenRange(body.pos(), body.end());
    } else if (body.peek().is_open()) {
        attr.style = AttrStyle::List;
        attr.delim = body.peek().delim;
        attr.args_end = body.close_span_of_current();
        Cursor args = body.enter();
        attr.args = TokenRange(args.pos(), args.end());
        if (!body.at_end()) return body.error("unexpected token in attribute");
    } else {
        return body.error("unexpected token in attribute");
    }
    attr.tokens = TokenRange(first, c.pos());
    *pos = c.pos();
    return attr;
}

// The parts of the item are read in place, where they are kept: they are
// records of views, copied whole in a move.
//
// The attributes at the cursor, appended to `store`, which has room for
// every attribute of the input (each has its bracket group), so that views
// of it stay valid while it fills.
Status parse_outer_attributes(Cursor& c, Vec<Attribute>& store, AttrList& attrs) {
    std::size_t first = store.size();
    while (c.peek_punct('#')) {
        const Token* pos = c.pos();
        Result<Attribute> attr = read_attribute(&pos, c.end(), c.groups());
        if (!attr) return std::move(attr).error();
        if (store.size() == store.capacity()) throw InvariantError("more attributes than bracket groups");
        store.push_back(attr.value());
        c.skip_to(pos);
    }
    attrs = AttrList(store.data() + first, store.data() + store.size());
    return ok_status();
}

Result<Token> parse_ident(Cursor& c, const char* what) {
    if (c.at_end() || c.peek().kind != TokenKind::Ident) return c.error(std::string("expected ") + what);
    return c.take();
}

// A lifetime written out (`'a`), or handed over from a `macro_rules!`
// `lifetime` fragment: invisible groups, possibly nested, that hold exactly
// one. The position of its `'`, or null.
const Token* lifetime_start(const Token* p, const Token* end) {
    bool grouped = false;
    while (p != end && p->is_open(Delim::None)) {
        const Token* close = group_close(p, end);
        if (close == end || (grouped && close + 1 != end)) return nullptr;  // one tree in each group
        end = close;
        ++p;
        grouped = true;
    }
    bool lifetime = p != end && p->is_punct('\'') && p + 1 != end && (p + 1)->kind == TokenKind::Ident;
    if (!lifetime || (grouped && end != p + 2)) return nullptr;
    return p;
}

bool peek_lifetime(const Cursor& c) { return lifetime_start(c.pos(), c.end()) != nullptr; }

// The lifetime's two tokens, without the invisible groups around them.
Result<TokenStream> parse_lifetime(Cursor& c) {
    const Token* start = lifetime_start(c.pos(), c.end());
    if (start == nullptr) return c.error("expected lifetime");
    TokenStream out{start[0], start[1]};
    if (start == c.pos()) {
        c.take();
        c.take();
    } else {
        c.take_tree();  // the outermost invisible group, whole
    }
    return out;
}

// `,` or the closing `>`; the `>` of `->` (as in `F: Fn() -> u8`) closes nothing.
bool at_param_end(const Token& t, const Token* prev) {
    return t.is_punct(',') || (t.is_punct('>') && !is_arrow_gt(prev, t));
}

Result<Generics> parse_generics(Cursor& c) {
    Generics g;
    if (!c.peek_punct('<')) return g;
    g.lt = c.take();
    while (true) {
        if (c.at_end()) return c.error("expected `>`");
        if (c.peek_punct('>')) {
            g.gt = c.take();
            break;
        }
        GenericParam p;
        while (c.peek_punct('#')) {
            const Token* pos = c.pos();
            TVR_ASSIGN(Attribute attr, read_attribute(&pos, c.end(), c.groups()));
            append(p.attrs, attr.tokens.begin, attr.tokens.end);
            c.skip_to(pos);
        }
        if (peek_lifetime(c)) {
            p.kind = GenericKind::Lifetime;
            TVR_ASSIGN(p.name, parse_lifetime(c));
            if (c.peek_punct(':')) {
                p.colon.push_back(c.take());
                p.bounds = read_run(c, true, at_param_end).to_stream();
            }
        } else if (c.peek_ident("const")) {
            p.kind = GenericKind::Const;
            p.const_kw.push_back(c.take());
            TVR_ASSIGN(Token ident, parse_ident(c, "identifier"));
            p.name.push_back(ident);
            if (!c.peek_punct(':')) return c.error("expected `:`");
            p.colon.push_back(c.take());
            p.bounds = read_run(c, true, [](const Token& t, const Token* prev) {
                return at_param_end(t, prev) || t.is_punct('=');
            }).to_stream();
            if (p.bounds.empty()) return c.error("expected type");
            if (c.peek_punct('=')) {
                c.take();
                p.default_value = read_run(c, true, at_param_end).to_stream();
            }
        } else {
            p.kind = GenericKind::Type;
            TVR_ASSIGN(Token ident, parse_ident(c, "identifier"));
            p.name.push_back(ident);
            if (c.peek_punct(':')) {
                p.colon.push_back(c.take());
                // A `=` at depth 0 starts the default, even when glued to
                // what follows (`T: Copy=<X as Y>::Z`).
                p.bounds = read_run(c, true, [](const Token& t, const Token* prev) {
                    return at_param_end(t, prev) || t.is_punct('=');
                }).to_stream();
            }
            if (c.peek_punct('=')) {
                c.take();
                p.default_value = read_run(c, true, at_param_end).to_stream();
            }
        }
        if (c.peek_punct(',')) {
            p.comma = c.take();
        } else if (!c.peek_punct('>')) {
            return c.error("expected `,` or `>`");
        }
        g.params.push_back(std::move(p));
    }
    return g;
}

// The where clause up to the body: a brace group or `;` at angle depth 0.
void parse_where(Cursor& c, Generics& g) {
    if (!c.peek_ident("where")) return;
    g.where_kw = c.take();
    g.where_predicates = read_run(c, true, [](const Token& t, const Token*) {
        return t.is_open(Delim::Brace) || t.is_punct(';');
    }).to_stream();
}

Status parse_field(Cursor& c, bool named, Vec<Attribute>& store, Field& f) {
    const Token* first = c.pos();
    TVR_TRY(parse_outer_attributes(c, store, f.attrs));
    f.vis = parse_visibility(c);
    if (named) {
        TVR_ASSIGN(Token ident, parse_ident(c, "identifier"));
        f.ident = ident;
        if (!c.peek_punct(':')) return c.error("expected `:`");
        c.take();
    }
    f.ty = read_run(c, true, [](const Token& t, const Token*) { return t.is_punct(','); });
    if (f.ty.empty()) return c.error("expected type");
    f.tokens = TokenRange(first, c.pos());
    return ok_status();
}

Status parse_fields_group(Cursor& c, Vec<Attribute>& store, Fields& fields) {
    bool named = c.peek_open(Delim::Brace);
    fields.style = named ? FieldsStyle::Named : FieldsStyle::Unnamed;
    Cursor inner = c.enter();
    // A field takes at least two tokens with its comma (three more with a
    // name): room for as many as the group can hold, up to a common size.
    std::size_t most = static_cast<std::size_t>(inner.end() - inner.pos()) / (named ? 4 : 2) + 1;
    fields.fields.reserve(most < 16 ? most : 16);
    while (!inner.at_end()) {
        TVR_TRY(parse_field(inner, named, store, fields.fields.emplace_back()));
        if (inner.at_end()) break;
        if (!inner.peek_punct(',')) return inner.error("expected `,`");
        inner.take();
    }
    return ok_status();
}

Status parse_variants(Cursor& c, Vec<Attribute>& store, Vec<Variant>& variants) {
    if (!c.peek_open(Delim::Brace)) return c.error("expected `{`");
    Cursor inner = c.enter();
    // A variant takes at least two tokens with its comma.
    std::size_t most = static_cast<std::size_t>(inner.end() - inner.pos()) / 2 + 1;
    variants.reserve(most < 16 ? most : 16);
    while (!inner.at_end()) {
        Variant& v = variants.emplace_back();
        const Token* first = inner.pos();
        TVR_TRY(parse_outer_attributes(inner, store, v.attrs));
        parse_visibility(inner);
        TVR_ASSIGN(v.ident, parse_ident(inner, "identifier"));
        if (inner.peek_open(Delim::Brace) || inner.peek_open(Delim::Paren)) {
            TVR_TRY(parse_fields_group(inner, store, v.fields));
        }
        if (inner.peek_punct('=')) {
            inner.take();
            TokenRange expr = read_run(inner, false, [](const Token& t, const Token*) { return t.is_punct(','); });
            if (expr.empty()) return inner.error("expected expression");
            v.discriminant = expr;
        }
        v.tokens = TokenRange(first, inner.pos());
        if (inner.at_end()) break;
        if (!inner.peek_punct(',')) return inner.error("expected `,`");
        inner.take();
    }
    return ok_status();
}

}  // namespace

bool Attribute::path_is(std::string_view name) const { return path.size() == 1 && path.begin->is_ident(name); }

const GenericParam* Generics::first_lifetime() const {
    for (const GenericParam& p : params)
        if (p.kind == GenericKind::Lifetime) return &p;
    return nullptr;
}

GenericParam lifetime_param(const TokenStream& lifetime) {
    GenericParam p;
    p.kind = GenericKind::Lifetime;
    p.name = lifetime;
    return p;
}

Result<Attribute> parse_attribute(const Token** pos, const Token* end) { return read_attribute(pos, end, nullptr); }

Result<DeriveItem> parse_item(const TokenStream& input) {
    Groups groups;
    if (!groups.build(input.data(), input.data() + input.size())) {
        return error_at(kCallSite, "unbalanced delimiters in derive input");
    }
    Cursor c(input.data(), input.data() + input.size(), &groups);
    DeriveItem item;
    Vec<Attribute>& store = item.attribute_store;
    store.reserve(groups.brackets());
    TVR_TRY(parse_outer_attributes(c, store, item.attrs));
    item.vis = parse_visibility(c);
    if (c.peek_ident("struct")) {
        item.kind = ItemKind::Struct;
    } else if (c.peek_ident("enum")) {
        item.kind = ItemKind::Enum;
    } else if (c.peek_ident("union") && c.peek_at(1) && c.peek_at(1)->kind == TokenKind::Ident) {
        item.kind = ItemKind::Union;
    } else {
        return c.error("expected `struct`, `enum` or `union`");
    }
    c.take();
    TVR_ASSIGN(item.ident, parse_ident(c, "identifier"));
    TVR_ASSIGN(item.generics, parse_generics(c));

    switch (item.kind) {
        case ItemKind::Struct: {
            if (c.peek_open(Delim::Paren)) {
                TVR_TRY(parse_fields_group(c, store, item.fields));
                parse_where(c, item.generics);
                if (!c.peek_punct(';')) return c.error("expected `;`");
                c.take();
            } else {
                parse_where(c, item.generics);
                if (c.peek_open(Delim::Brace)) {
                    TVR_TRY(parse_fields_group(c, store, item.fields));
                } else if (c.peek_punct(';')) {
                    c.take();
                    item.fields.style = FieldsStyle::Unit;
                } else {
                    return c.error("expected `{`, `(` or `;`");
                }
            }
            break;
        }
        case ItemKind::Enum: {
            parse_where(c, item.generics);
            TVR_TRY(parse_variants(c, store, item.variants));
            break;
        }
        case ItemKind::Union: {
            parse_where(c, item.generics);
            if (!c.peek_open(Delim::Brace)) return c.error("expected `{`");
            TVR_TRY(parse_fields_group(c, store, item.fields));
            break;
        }
    }
    if (!c.at_end()) return c.error("unexpected token after the item");
    return item;
}

}  // namespace tavrin
