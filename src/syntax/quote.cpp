#include "syntax/quote.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "syntax/error.hpp"
#include "syntax/lexer.hpp"
#include "runtime_names.hpp"

namespace tavrin {
namespace {

// A template lexed once, as segments: a run of its own tokens (runtime
// paths already spelled out as tokens), then the hole that follows it, if
// any. One shape for every step keeps the expansion loop free of
// unpredictable branches.
struct Template {
    struct Segment {
        std::uint32_t begin = 0, end = 0;  // the run, in `tokens`
        bool unglue_before = false;        // the run starts with a path right after a hole or at the start
        bool has_hole = false;
        Text hole;
    };
    std::string text;  // what it was made from
    TokenStream tokens;
    Vec<Segment> segments;
};

// `::a::b` or `a::b` as tokens.
void append_path(TokenStream& out, std::string_view path) {
    while (!path.empty()) {
        if (path.substr(0, 2) == "::") {
            out.push_back(make_punct(':', true));
            out.push_back(make_punct(':', false));
            path.remove_prefix(2);
            continue;
        }
        std::size_t end = path.find("::");
        if (end == std::string_view::npos) end = path.size();
        out.push_back(make_ident(path.substr(0, end)));
        path.remove_prefix(end);
    }
}

// A template kept in the cache has tokens that view its own copy of the
// text, so it is built in place; one used only once has interned texts,
// since its tokens outlive it.
void compile(std::string_view text, TextMode mode, Template& tpl) {
    tpl.text = std::string(text);
    LexResult lexed = lex(tpl.text, kCallSite, SpanMode::Same, mode);
    if (!lexed.ok) throw InvariantError("bad template: " + lexed.message + " in `" + std::string(text) + "`");
    const TokenStream& t = lexed.tokens;
    TokenStream& own = tpl.tokens;
    own.reserve(t.size());
    Template::Segment segment;  // the one being filled
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool named = i + 1 < t.size() && t[i + 1].kind == TokenKind::Ident;
        if (named && t[i].is_punct('@')) {
            std::optional<std::string> path = runtime_path(t[i + 1].text);
            if (!path) throw InvariantError("not a runtime name: `" + t[i + 1].text + "`");
            // After the template's own tokens, the punctuation before the
            // path is unglued now rather than on each use.
            if (own.size() != segment.begin) {
                Token& before = own.back();
                if (before.kind == TokenKind::Punct && !before.is_punct('\'')) before.joint = false;
            } else {
                segment.unglue_before = true;
            }
            append_path(own, *path);
            ++i;
            continue;
        }
        if (named && t[i].is_punct('$')) {
            segment.end = static_cast<std::uint32_t>(own.size());
            segment.has_hole = true;
            segment.hole = t[i + 1].text;
            tpl.segments.push_back(segment);
            segment = Template::Segment();
            segment.begin = static_cast<std::uint32_t>(own.size());
            ++i;
            continue;
        }
        own.push_back(t[i]);
    }
    segment.end = static_cast<std::uint32_t>(own.size());
    if (segment.end != segment.begin) tpl.segments.push_back(segment);
}

// The templates kept, by the address of their text: an open-addressing
// table of twice as many slots as it may hold, made on first use.
class TemplateCache {
public:
    static constexpr std::size_t kMaxEntries = 4096;

    TemplateCache() = default;
    TemplateCache(const TemplateCache&) = delete;
    TemplateCache& operator=(const TemplateCache&) = delete;
    ~TemplateCache() {
        for (Template* tpl : templates_) delete tpl;
    }

    // The template kept for `key` (not null), or null.
    Template* find(const char* key) {
        std::size_t i = index(key);
        return keys_[i] == key ? slots_[i] : nullptr;
    }

    // A new template owned by the cache, or null once it holds its most.
    Template* make() {
        if (templates_.size() >= kMaxEntries) return nullptr;
        templates_.reserve(templates_.size() + 1);
        templates_.push_back(new Template());
        return templates_.back();
    }

    // Finds `tpl`, made by `make` and built, by `key`, which has none yet.
    // A template that failed to build is never found. Every key kept has a
    // template, so that the table never holds more than half its slots.
    void keep(const char* key, Template* tpl) {
        std::size_t i = index(key);
        keys_[i] = key;
        slots_[i] = tpl;
    }

private:
    // Where `key` is, or the empty slot where it would go.
    std::size_t index(const char* key) {
        if (keys_.empty()) {
            keys_.assign(2 * kMaxEntries, nullptr);
            slots_.assign(2 * kMaxEntries, nullptr);
        }
        std::size_t mask = keys_.size() - 1;
        auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        std::size_t i = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (keys_[i] != nullptr && keys_[i] != key) i = (i + 1) & mask;
        return i;
    }

    Vec<const char*> keys_;
    Vec<Template*> slots_;
    Vec<Template*> templates_;
};

// Templates by the address of their text, which for the emitters' string
// literals never changes. An entry is used only when its text is still the
// same, so the output never depends on what was quoted before. Per thread, so
// that no lock is needed.
bool same_text(const Template& tpl, std::string_view text) {
    return tpl.text.size() == text.size() && std::memcmp(tpl.text.data(), text.data(), text.size()) == 0;
}

// `known`: the text is a literal, the same wherever its address and length
// are.
const Template& cached(std::string_view text, bool known, std::optional<Template>& uncached) {
    // In front of the cache, one slot per address hash: most quotes find
    // their template there without a probe of the table.
    static constexpr std::size_t kRecentBits = 9;
    struct Recent {
        const char* text;
        std::size_t size;  // of the template's text, so that a literal's hit reads only the slot
        const Template* tpl;
    };
    static thread_local Recent recent[std::size_t{1} << kRecentBits];
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data()));
    Recent& slot = recent[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
    auto same = [&](const Template& tpl) { return known ? tpl.text.size() == text.size() : same_text(tpl, text); };
    if (slot.tpl != nullptr && slot.text == text.data() && slot.size == text.size() &&
        (known || same_text(*slot.tpl, text))) {
        return *slot.tpl;
    }

    // A view of no storage has no address to be known by (and null marks
    // the cache's empty slots): it is compiled for this use only.
    static thread_local TemplateCache cache;
    if (text.data() != nullptr) {
        if (Template* kept = cache.find(text.data())) {
            if (same(*kept) || same_text(*kept, text)) {
                slot = {text.data(), text.size(), kept};
                return *kept;
            }
        } else if (Template* tpl = cache.make()) {
            compile(text, TextMode::View, *tpl);
            cache.keep(text.data(), tpl);
            slot = {text.data(), text.size(), tpl};
            return *tpl;
        }
    }
    compile(text, TextMode::Interned, uncached.emplace());
    return *uncached;
}

// Punctuation before a spliced piece is not glued to what the piece holds.
void unglue_last(TokenStream& out) {
    if (!out.empty() && out.back().kind == TokenKind::Punct && !out.back().is_punct('\'')) out.back().joint = false;
}

// Room is reserved beforehand: a plain loop beats the general insert for the
// few tokens of most pieces, the insert's one block copy for longer ones.
void copy_into(TokenStream& out, const Token* begin, const Token* end) {
    if (end - begin > 4) {
        out.insert(out.end(), begin, end);
        return;
    }
    for (const Token* t = begin; t != end; ++t) out.push_back(*t);
}

void reserve_for(TokenStream& out, const Template& tpl, const Hole* holes_begin, const Hole* holes_end,
                 const Hole* last = nullptr) {
    std::size_t size = out.size() + tpl.tokens.size() + (last != nullptr ? last->tokens.size() : 0);
    for (const Hole* h = holes_begin; h != holes_end; ++h) size += h->tokens.size();
    // Grows geometrically: emitters quote into one stream many times.
    if (size > out.capacity()) out.reserve(size > 2 * out.capacity() ? size : 2 * out.capacity());
}

// Whether two hole names of the same size `n` are equal. Hole names are
// short: two overlapping word loads at each end compare most of them without
// a call.
inline bool same_name(const char* a, const char* b, std::size_t n) {
    auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The template's segments from `first` on, appended to `out`.
// `last`, when given, is the last hole, after those of the list.
void expand_pieces(TokenStream& out, const Template& tpl, std::size_t first, const Hole* holes_begin,
                   const Hole* holes_end, const Hole* last = nullptr) {
    const Token* own = tpl.tokens.data();
    for (std::size_t i = first; i < tpl.segments.size(); ++i) {
        const Template::Segment& segment = tpl.segments[i];
        if (segment.unglue_before) unglue_last(out);
        copy_into(out, own + segment.begin, own + segment.end);
        if (!segment.has_hole) continue;
        // The last hole of the name.
        const Text& name = segment.hole;
        const Hole* hole = last != nullptr && last->name.size() == name.size() &&
                                   same_name(last->name.data(), name.data(), name.size())
                               ? last
                               : nullptr;
        for (const Hole* h = holes_end; hole == nullptr && h != holes_begin;) {
            --h;
            if (h->name.size() == name.size() && same_name(h->name.data(), name.data(), name.size())) {
                hole = h;
                break;
            }
        }
        if (hole == nullptr) throw InvariantError("template names no hole `" + name + "`");
        unglue_last(out);
        if (hole->emit != nullptr) {
            hole->emit(out, hole->context);
        } else {
            copy_into(out, hole->tokens.begin, hole->tokens.end);
        }
        unglue_last(out);  // the hole's last token was joint to what followed it in the input
    }
}

void expand(TokenStream& out, std::string_view text, bool known, const Hole* holes_begin, const Hole* holes_end) {
    std::optional<Template> uncached;
    const Template& tpl = cached(text, known, uncached);
    reserve_for(out, tpl, holes_begin, holes_end);
    expand_pieces(out, tpl, 0, holes_begin, holes_end);
}

// Whether the template starts with its one hole `name`: wrapping then
// appends what follows the hole.
bool leads_with(const Template& tpl, std::string_view name) {
    if (tpl.segments.empty()) return false;
    const Template::Segment& head = tpl.segments.front();
    if (head.begin != head.end || head.unglue_before || !head.has_hole || head.hole != name) return false;
    for (std::size_t i = 1; i < tpl.segments.size(); ++i) {
        if (tpl.segments[i].has_hole && tpl.segments[i].hole == name) return false;
    }
    return true;
}

void wrap_expr(TokenStream& expr, std::string_view name, std::string_view text, bool known,
               std::initializer_list<Hole> holes) {
    std::optional<Template> uncached;
    const Template& tpl = cached(text, known, uncached);
    if (!leads_with(tpl, name)) {
        Hole wrapped(name, expr);
        TokenStream out;
        reserve_for(out, tpl, holes.begin(), holes.end(), &wrapped);
        expand_pieces(out, tpl, 0, holes.begin(), holes.end(), &wrapped);
        expr = std::move(out);
        return;
    }
    // As the hole's tokens are at the start of a quote: the last one unglued.
    reserve_for(expr, tpl, holes.begin(), holes.end());
    unglue_last(expr);
    expand_pieces(expr, tpl, 1, holes.begin(), holes.end());
}

}  // namespace

void wrap_tail(TokenStream& out, std::size_t start, std::string_view name, TemplateText text,
               std::initializer_list<Hole> holes) {
    std::optional<Template> uncached;
    const Template& tpl = cached(text.text(), true, uncached);
    // What comes before the expression is left as it is, as when the
    // expression is wrapped apart and then appended.
    bool joint_before = start > 0 && out[start - 1].joint;
    if (leads_with(tpl, name)) {
        reserve_for(out, tpl, holes.begin(), holes.end());
        if (out.size() > start) unglue_last(out);
        expand_pieces(out, tpl, 1, holes.begin(), holes.end());
    } else {
        // The expression moves into the hole: a short one through the stack.
        // Raw room, as tokens need not be made to be overwritten.
        static constexpr std::size_t kShort = 32;
        alignas(Token) unsigned char buffer[kShort * sizeof(Token)];
        TokenStream heap;
        std::size_t size = out.size() - start;
        TokenRange expr;
        if (size <= kShort) {
            Token* first = reinterpret_cast<Token*>(buffer);
            std::memcpy(static_cast<void*>(first), out.data() + start, size * sizeof(Token));
            expr = TokenRange(first, first + size);
        } else {
            heap.assign(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
            expr = TokenRange(heap);
        }
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
        Hole wrapped(name, expr);
        reserve_for(out, tpl, holes.begin(), holes.end(), &wrapped);
        expand_pieces(out, tpl, 0, holes.begin(), holes.end(), &wrapped);
    }
    if (start > 0) out[start - 1].joint = joint_before;
}

void wrap(TokenStream& expr, std::string_view name, std::string_view text, std::initializer_list<Hole> holes) {
    wrap_expr(expr, name, text, false, holes);
}

void wrap(TokenStream& expr, std::string_view name, TemplateText text, std::initializer_list<Hole> holes) {
    wrap_expr(expr, name, text.text(), true, holes);
}

void quote_into(TokenStream& out, std::string_view text, std::initializer_list<Hole> holes) {
    expand(out, text, false, holes.begin(), holes.end());
}

void quote_into(TokenStream& out, std::string_view text, const Vec<Hole>& holes) {
    expand(out, text, false, holes.data(), holes.data() + holes.size());
}

void quote_into(TokenStream& out, TemplateText text, std::initializer_list<Hole> holes) {
    expand(out, text.text(), true, holes.begin(), holes.end());
}

void quote_into(TokenStream& out, TemplateText text, const Vec<Hole>& holes) {
    expand(out, text.text(), true, holes.data(), holes.data() + holes.size());
}

TokenStream quote(std::string_view text, std::initializer_list<Hole> holes) {
    TokenStream out;
    quote_into(out, text, holes);
    return out;
}

TokenStream quote(TemplateText text, std::initializer_list<Hole> holes) {
    TokenStream out;
    quote_into(out, text, holes);
    return out;
}

TokenStream join(const Vec<TokenStream>& pieces, char separator) {
    TokenStream out;
    std::size_t size = 0;
    for (const TokenStream& piece : pieces) size += piece.size() + 1;
    out.reserve(size);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.push_back(make_punct(separator));
        append(out, pieces[i]);
    }
    return out;
}

}  // namespace tavrin
