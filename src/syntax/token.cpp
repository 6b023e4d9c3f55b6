/*
 * Makes tokens and gives their text storage that outlasts them, then provides the basic walks over
 * flat token arrays. Names and literals pass through `intern` into a per-thread pool, while
 * punctuation points into a constant table and never touches the pool. The walks treat Open and
 * Close tokens as brackets and track nesting with a counter or an explicit stack, not recursion.
 * `skip_tree` builds on `group_close`; both compare only token kinds, and `balanced` is the one
 * that also compares delimiters.
 */
#include "syntax/token.hpp"

#include <cstring>

namespace tavrin {

namespace {

// Interned strings: copies in chunks that never move, found by content
// through an open-addressing table (a power of two of slots, kept at most
// half full).
class Pool {
public:
    Pool() = default;
    // A copy would hold the same chunk pointers, and both destructors would delete them.
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        for (char* chunk : chunks_) delete[] chunk;
    }

    Text get(std::string_view text) {
        // Growing comes before the search because `find` stops only at a match or an empty slot,
        // and a table of size zero has no valid mask. With 256 slots, 128 texts fit; the next call
        // sees 2 * 129 > 256 and doubles the table, even if its text is already present.
        if (2 * (count_ + 1) > slots_.size()) grow();
        std::size_t i = find(slots_, text);
        if (slots_[i].data() != nullptr) return slots_[i];
        // The slot is filled and counted only after the copy exists, so an allocation that throws
        // leaves the table as it was.
        std::string_view copy = store(text);
        slots_[i] = copy;
        ++count_;
        return copy;
    }

private:
    static std::size_t hash(std::string_view text) {
        std::size_t h = 14695981039346656037ull;
        // The cast keeps bytes above 0x7F from being sign-extended where `char` is signed.
        for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }

    // The slot that holds `text`, or the empty one where it goes. An empty
    // slot has a null data pointer; a stored text never has, even if empty.
    static std::size_t find(const Vec<std::string_view>& slots, std::string_view text) {
        std::size_t mask = slots.size() - 1;
        std::size_t i = hash(text) & mask;
        while (slots[i].data() != nullptr && slots[i] != text) i = (i + 1) & mask;
        return i;
    }

    void grow() {
        Vec<std::string_view> bigger(slots_.empty() ? 256 : 2 * slots_.size());
        // Only the views move to new slots; the characters stay put, so every `Text` already
        // handed out remains valid.
        for (std::string_view s : slots_) {
            if (s.data() != nullptr) bigger[find(bigger, s)] = s;
        }
        slots_.swap(bigger);
    }

    std::string_view store(std::string_view text) {
        static constexpr std::size_t kChunk = 16 * 1024;
        // A text over 4096 bytes gets a chunk of its own and leaves `base_` and `used_` alone, so
        // the shared chunk keeps filling afterwards. This also limits the tail wasted when a
        // shared chunk is replaced to less than 4096 bytes.
        if (text.size() > kChunk / 4) {
            // Room for the pointer is made first, so that a failing reservation cannot leak a
            // chunk already allocated.
            chunks_.reserve(chunks_.size() + 1);
            chunks_.push_back(new char[text.size()]);
            std::memcpy(chunks_.back(), text.data(), text.size());
            return std::string_view(chunks_.back(), text.size());
        }
        if (base_ == nullptr || used_ + text.size() > kChunk) {
            chunks_.reserve(chunks_.size() + 1);
            chunks_.push_back(new char[kChunk]);
            base_ = chunks_.back();
            used_ = 0;
        }
        char* at = base_ + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return std::string_view(at, text.size());
    }

    Vec<std::string_view> slots_;
    std::size_t count_ = 0;
    Vec<char*> chunks_;
    // The shared chunk being filled, which need not be `chunks_.back()`: a long text may have
    // added its own chunk since.
    char* base_ = nullptr;
    std::size_t used_ = 0;
};

// Every byte value as a one-character string, for punctuation.
struct Chars {
    char c[256];
    constexpr Chars() : c() {
        for (int i = 0; i < 256; ++i) c[i] = static_cast<char>(i);
    }
};
constexpr Chars kChars;

}  // namespace

Text intern(std::string_view text) {
    // Empty text yields a view with a null data pointer and takes no slot in the pool.
    if (text.empty()) return Text();
    // Per thread, so that no lock is needed; tokens never leave the thread
    // of the call that made them.
    static thread_local Pool pool;
    return pool.get(text);
}

void Text::assign(const char* p, std::size_t n) { *this = intern(std::string_view(p, n)); }

// Without the cast, a negative `char` would index before the table.
Text punct_text(char c) { return std::string_view(&kChars.c[static_cast<unsigned char>(c)], 1); }

Token make_ident(std::string_view name, SpanId span) {
    Token t;
    t.kind = TokenKind::Ident;
    t.text = intern(name);
    t.span = span;
    return t;
}

Token make_punct(char c, bool joint, SpanId span) {
    Token t;
    t.kind = TokenKind::Punct;
    t.text = punct_text(c);
    t.joint = joint;
    t.span = span;
    return t;
}

Token make_literal(std::string_view text, SpanId span) {
    Token t;
    t.kind = TokenKind::Literal;
    t.text = intern(text);
    t.span = span;
    return t;
}

void append(TokenStream& dst, const TokenStream& src) { dst.insert(dst.end(), src.begin(), src.end()); }

void append(TokenStream& dst, const Token* begin, const Token* end) { dst.insert(dst.end(), begin, end); }

// For `( a ( b ) )` the depth goes 1, 2, 1, 0 and the last token is returned. A Close at `t`
// itself gives `end`.
const Token* group_close(const Token* t, const Token* end) {
    std::size_t depth = 0;
    for (const Token* p = t; p != end; ++p) {
        if (p->kind == TokenKind::Open) {
            ++depth;
        } else if (p->kind == TokenKind::Close) {
            if (depth == 0) return end;
            if (--depth == 0) return p;
        }
    }
    return end;
}

// The result is past `t` unless `t` is already `end`, so a loop that steps with it always
// finishes. A stray Close counts as a single token.
const Token* skip_tree(const Token* t, const Token* end) {
    if (t == end) return end;
    if (t->kind != TokenKind::Open) return t + 1;
    const Token* close = group_close(t, end);
    return close == end ? end : close + 1;
}

static const char* open_text(Delim d) {
    switch (d) {
        case Delim::Paren: return "(";
        case Delim::Bracket: return "[";
        case Delim::Brace: return "{";
        case Delim::None: return "";
    }
    return "";
}

static const char* close_text(Delim d) {
    switch (d) {
        case Delim::Paren: return ")";
        case Delim::Bracket: return "]";
        case Delim::Brace: return "}";
        case Delim::None: return "";
    }
    return "";
}

std::string to_string(TokenRange range) {
    std::string out;
    bool glue = true;  // no space before the first token
    for (const Token* t = range.begin; t != range.end; ++t) {
        // Stays null for tokens that print their own text; Open and Close print by delimiter
        // instead.
        const char* text = nullptr;
        switch (t->kind) {
            case TokenKind::Open: text = open_text(t->delim); break;
            case TokenKind::Close: text = close_text(t->delim); break;
            default: break;
        }
        // Skipping leaves `glue` as it was, so joint punctuation still attaches to whatever
        // follows an invisible delimiter.
        if (text != nullptr && *text == '\0') continue;  // invisible delimiters
        if (!glue) out += ' ';
        if (text != nullptr) {
            out += text;
        } else {
            out += t->text;
        }
        // For `a`, a joint `:`, `:` and `b` this gives `a :: b`: only the second colon follows
        // without a space.
        glue = t->kind == TokenKind::Punct && t->joint;
    }
    return out;
}

bool balanced(TokenRange range) {
    Vec<Delim> stack;
    for (const Token* t = range.begin; t != range.end; ++t) {
        if (t->kind == TokenKind::Open) {
            stack.push_back(t->delim);
        } else if (t->kind == TokenKind::Close) {
            // `( [ ) ]` fails at the `)`, since the innermost open group is a bracket. Invisible
            // groups must pair up too.
            if (stack.empty() || stack.back() != t->delim) return false;
            stack.pop_back();
        }
    }
    return stack.empty();
}

void respan(TokenStream& s, SpanId span) {
    for (Token& t : s) t.span = span;
}

}  // namespace tavrin
