#include "lib.hpp"

#include <cstring>
#include <new>
#include <string>

#include "abi.h"
#include "choice.hpp"
#include "enumerated.hpp"
#include "syntax/error.hpp"
#include "sequence.hpp"
#include "syntax/item.hpp"
#include "value_ord.hpp"

namespace tavrin {
namespace {

// Runs the pipeline for one derive whose model `Model` has
// `static Result<Model> new_(DeriveItem)` and `TokenStream to_tokens() const`.
template <typename Model>
TokenStream run(const TokenStream& input) {
    Result<DeriveItem> item = parse_item(input);
    if (!item) return to_compile_error(item.error());
    Result<Model> model = Model::new_(std::move(item).value());
    if (!model) return to_compile_error(model.error());
    return model->to_tokens();
}

}  // namespace

TokenStream derive_choice(const TokenStream& input) { return run<DeriveChoice>(input); }
TokenStream derive_enumerated(const TokenStream& input) { return run<DeriveEnumerated>(input); }
TokenStream derive_sequence(const TokenStream& input) { return run<DeriveSequence>(input); }
TokenStream derive_value_ord(const TokenStream& input) { return run<DeriveValueOrd>(input); }

}  // namespace tavrin

// ---- C ABI ----------------------------------------------------------------

namespace {

struct OutputHolder {
    tavrin::TokenStream tokens;
    tavrin::Vec<tvr_token> flat;
    std::string text;  // of the TVR_TEXT tokens
    std::string message;
};

// The holder of the output freed last on this thread, kept for the next
// derive: its buffers are then reused while still in the cache, rather than
// allocated (and touched for the first time) for every derive. Buffers that
// a huge item grew are not kept.
struct SpareHolder {
    OutputHolder* holder = nullptr;
    ~SpareHolder() { delete holder; }
};
thread_local SpareHolder spare;

OutputHolder* take_holder() {
    OutputHolder* holder = spare.holder;
    spare.holder = nullptr;
    return holder != nullptr ? holder : new OutputHolder();
}

void give_back(OutputHolder* holder) noexcept {
    constexpr std::size_t kKeptBytes = 256 * 1024;
    if (holder == nullptr) return;
    if (spare.holder != nullptr || holder->flat.capacity() * sizeof(tvr_token) > kKeptBytes ||
        holder->text.capacity() > kKeptBytes) {
        delete holder;
        return;
    }
    holder->tokens = tavrin::TokenStream();  // its block goes back to the thread's free blocks
    holder->flat.clear();
    holder->text.clear();
    holder->message.clear();
    spare.holder = holder;
}

tavrin::TokenStream from_abi(const tvr_token* input, size_t len) {
    tavrin::TokenStream out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        const tvr_token& in = input[i];
        tavrin::Token t;
        t.span = in.span;
        switch (in.kind) {
            case TVR_IDENT: t.kind = tavrin::TokenKind::Ident; break;
            case TVR_PUNCT:
                t.kind = tavrin::TokenKind::Punct;
                t.joint = in.flag != 0;
                break;
            case TVR_LITERAL: t.kind = tavrin::TokenKind::Literal; break;
            case TVR_OPEN:
            case TVR_CLOSE:
                t.kind = in.kind == TVR_OPEN ? tavrin::TokenKind::Open : tavrin::TokenKind::Close;
                t.delim = in.flag == TVR_PAREN     ? tavrin::Delim::Paren
                          : in.flag == TVR_BRACKET ? tavrin::Delim::Bracket
                          : in.flag == TVR_BRACE   ? tavrin::Delim::Brace
                                                   : tavrin::Delim::None;
                break;
            default: throw tavrin::InvariantError("unknown token kind from the Rust layer");
        }
        // The input's text outlives the call, and so every token made from it.
        if (in.text != nullptr && in.len > 0) t.text = std::string_view(reinterpret_cast<const char*>(in.text), in.len);
        out.push_back(std::move(t));
    }
    return out;
}

void to_abi(OutputHolder& holder) {
    holder.flat.reserve(holder.tokens.size());
    for (const tavrin::Token& t : holder.tokens) holder.flat.push_back(abi_token(t));
}

// Runs shorter than this many tokens (an Open and a Close count one each)
// are handed over as plain tokens: lexing a run and joining its stream to
// the others costs about as much as building five or six tokens one by one.
constexpr std::size_t kMinRunTokens = 6;

// Copies `n` bytes without a call for the short texts of most tokens; the
// loads never reach past the source.
inline void copy_text(char* to, const char* from, std::size_t n) {
    if (n == 1) {
        *to = *from;
    } else if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        std::memcpy(to, from, n);
    }
}

// Turns the output into ABI tokens in one pass, each run of tokens that can be
// text as one TVR_TEXT token (when it is long enough), so that the Rust layer
// has the compiler lex the runs' texts rather than take their tokens one by
// one. A token can be text when it has the call-site span (which parsed text
// gets) and its text says all there is to it; a group when it and all it
// holds can. Not text: invisible delimiters, negative literals (one token
// here, two in text), and joint punctuation that would not stay joint.
//
// Every token that can be text is written to the text buffer as it comes, so
// a run is a slice of it. A group that can be text so far is provisional: it
// belongs to the run around it until something in it cannot be text, and
// then it and the provisional groups around it become plain Open tokens, the
// runs before them end there, and their contents so far start runs of their
// own.
class TextWriter {
public:
    explicit TextWriter(OutputHolder& holder)
        : tokens_(holder.tokens.data()), n_(holder.tokens.size()), holder_(holder) {}

    void write() {
        std::size_t size = 0;
        for (std::size_t i = 0; i < n_; ++i) size += tokens_[i].text.size() + 2;  // text or delimiter, space
        holder_.text.resize(size);
        text_ = &holder_.text[0];
        holder_.flat.reserve(n_);
        levels_.clear();
        levels_.push_back(Level{0, 0, 0, false, tavrin::Delim::None});
        for (std::size_t i = 0; i < n_; ++i) step(i);
        if (levels_.size() != 1) throw tavrin::InvariantError("unbalanced output");
        flush(levels_.back(), n_, used_);
        holder_.text.resize(used_);  // shrinks in place: the runs' pointers stay valid
        number_shared_texts();
    }

private:
    // An open group (the first is the whole output): where its current run
    // starts, in tokens and in text, and whether the group is provisional.
    struct Level {
        std::size_t run_token, run_text;
        std::size_t open_text;  // provisional: where its Open's text is
        bool provisional;
        tavrin::Delim delim;
    };
    // A TVR_TEXT token: its index in holder.flat, offset and length in holder.text.
    struct Run {
        std::size_t index, offset, len;
    };

    bool joins_as_text(const tavrin::Token& t, std::size_t i) const {
        if (i + 1 >= n_) return false;
        const tavrin::Token& next = tokens_[i + 1];
        if (next.span != tavrin::kCallSite) return false;
        // Before more punctuation (but not `//` or `/*`, which start comments,
        // nor a lifetime's `'`), or for `'` before the name of a lifetime.
        if (next.kind == tavrin::TokenKind::Punct) {
            return !(t.is_punct('/') && (next.is_punct('/') || next.is_punct('*'))) && !next.is_punct('\'');
        }
        if (next.kind == tavrin::TokenKind::Ident) {
            return t.is_punct('\'') && !(next.text.size() >= 2 && next.text[0] == 'r' && next.text[1] == '#');
        }
        return false;
    }

    void step(std::size_t i) {
        const tavrin::Token& t = tokens_[i];
        bool ok = t.span == tavrin::kCallSite;
        switch (t.kind) {
            case tavrin::TokenKind::Ident: break;
            case tavrin::TokenKind::Punct:
                if (t.joint) ok = ok && joins_as_text(t, i);
                break;
            case tavrin::TokenKind::Literal: ok = ok && !(!t.text.empty() && t.text[0] == '-'); break;
            case tavrin::TokenKind::Open:
                if (ok && t.delim != tavrin::Delim::None) {
                    std::size_t at = used_;
                    put_delim(t);
                    levels_.push_back(Level{i + 1, used_, at, true, t.delim});
                    return;
                }
                settle();
                cut(i);
                holder_.flat.push_back(abi_token(t));
                levels_.push_back(Level{i + 1, used_, 0, false, t.delim});
                return;
            case tavrin::TokenKind::Close: {
                if (levels_.size() < 2 || levels_.back().delim != t.delim) {
                    throw tavrin::InvariantError("unbalanced output");
                }
                if (ok && levels_.back().provisional) {
                    put_delim(t);
                    levels_.pop_back();  // the group stays in the run around it
                    return;
                }
                settle();
                cut(i);
                holder_.flat.push_back(abi_token(t));
                levels_.pop_back();
                restart(i + 1);
                return;
            }
        }
        if (ok) {
            copy_text(text_ + used_, t.text.data(), t.text.size());
            used_ += t.text.size();
            text_[used_] = ' ';
            used_ += !(t.kind == tavrin::TokenKind::Punct && t.joint);
            return;
        }
        settle();
        cut(i);
        holder_.flat.push_back(abi_token(t));
        restart(i + 1);
    }

    void put_delim(const tavrin::Token& t) {
        static constexpr char kDelims[2][3] = {{'(', '[', '{'}, {')', ']', '}'}};
        text_[used_++] = kDelims[t.kind == tavrin::TokenKind::Close][static_cast<int>(t.delim) % 3];
        text_[used_++] = ' ';
    }

    // Something at the innermost level cannot be text: the provisional
    // groups, outermost first, become plain Opens after the runs before them.
    void settle() {
        std::size_t first = levels_.size();
        while (first > 1 && levels_[first - 1].provisional) --first;
        for (std::size_t k = first; k < levels_.size(); ++k) {
            Level& level = levels_[k];
            std::size_t open = level.run_token - 1;
            flush(levels_[k - 1], open, level.open_text);
            holder_.flat.push_back(abi_token(tokens_[open]));
            level.provisional = false;  // its run, from past its Open, goes on
        }
    }

    // Ends the innermost level's run before token `i`.
    void cut(std::size_t i) { flush(levels_.back(), i, used_); }

    void restart(std::size_t i) {
        levels_.back().run_token = i;
        levels_.back().run_text = used_;
    }

    // The run of `level` up to token `end` (text up to `text_end`), as one
    // TVR_TEXT token when long enough, else as its tokens.
    void flush(const Level& level, std::size_t end, std::size_t text_end) {
        std::size_t begin = level.run_token;
        if (end <= begin) return;
        if (end - begin < kMinRunTokens) {
            for (std::size_t k = begin; k < end; ++k) holder_.flat.push_back(abi_token(tokens_[k]));
            return;
        }
        tvr_token run{};
        run.kind = TVR_TEXT;
        run.text = reinterpret_cast<const uint8_t*>(text_ + level.run_text);
        run.len = text_end - level.run_text;
        runs_.push_back(Run{holder_.flat.size(), level.run_text, run.len});
        holder_.flat.push_back(run);
    }

    // Numbers the texts that several runs have (flag 1 to 255; the texts past
    // the 255th are lexed once per run): sorted by length and text, equal
    // texts are neighbours.
    void number_shared_texts() {
        const char* text = text_;
        tavrin::Vec<std::size_t> order(runs_.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        auto same = [&](const Run& a, const Run& b) {
            return a.len == b.len && std::memcmp(text + a.offset, text + b.offset, a.len) == 0;
        };
        tavrin::heap_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Run& x = runs_[a];
            const Run& y = runs_[b];
            if (x.len != y.len) return x.len < y.len;
            return std::memcmp(text + x.offset, text + y.offset, x.len) < 0;
        });
        uint8_t numbers = 0;
        for (std::size_t k = 0; k + 1 < order.size(); ++k) {
            if (!same(runs_[order[k]], runs_[order[k + 1]])) continue;
            tvr_token& first = holder_.flat[runs_[order[k]].index];
            if (first.flag == 0) {
                if (numbers == UINT8_MAX) continue;
                first.flag = ++numbers;
            }
            holder_.flat[runs_[order[k + 1]].index].flag = first.flag;
        }
    }

    const tavrin::Token* tokens_;
    std::size_t n_;
    OutputHolder& holder_;
    char* text_ = nullptr;
    std::size_t used_ = 0;
    tavrin::Vec<Level> levels_;
    tavrin::Vec<Run> runs_;
};

void to_abi_with_text(OutputHolder& holder) { TextWriter(holder).write(); }

// Reports a failure with the message `fixed`, or `fixed: detail` when that
// can be stored in `holder` (there may be no holder, or no memory left).
int32_t fail(tvr_output* out, OutputHolder* holder, const char* fixed, const char* detail = nullptr) noexcept {
    out->tokens = nullptr;
    out->len = 0;
    out->message = reinterpret_cast<const uint8_t*>(fixed);
    out->message_len = std::strlen(fixed);
    if (holder != nullptr && detail != nullptr) {
        try {
            holder->message = std::string(fixed) + ": " + detail;
            out->message = reinterpret_cast<const uint8_t*>(holder->message.data());
            out->message_len = holder->message.size();
        } catch (...) {
        }
    }
    return 1;
}

}  // namespace

static uint8_t delim_flag(tavrin::Delim d) {
    switch (d) {
        case tavrin::Delim::Paren: return TVR_PAREN;
        case tavrin::Delim::Bracket: return TVR_BRACKET;
        case tavrin::Delim::Brace: return TVR_BRACE;
        case tavrin::Delim::None: return TVR_NONE;
    }
    return TVR_NONE;
}

tvr_token tavrin::abi_token(const tavrin::Token& t) {
    tvr_token out{};
    out.span = t.span;
    switch (t.kind) {
        case tavrin::TokenKind::Ident: out.kind = TVR_IDENT; break;
        case tavrin::TokenKind::Punct:
            out.kind = TVR_PUNCT;
            out.flag = t.joint ? 1 : 0;
            break;
        case tavrin::TokenKind::Literal: out.kind = TVR_LITERAL; break;
        case tavrin::TokenKind::Open:
            out.kind = TVR_OPEN;
            out.flag = delim_flag(t.delim);
            break;
        case tavrin::TokenKind::Close:
            out.kind = TVR_CLOSE;
            out.flag = delim_flag(t.delim);
            break;
    }
    out.text = t.text.empty() ? nullptr : reinterpret_cast<const uint8_t*>(t.text.data());
    out.len = t.text.size();
    return out;
}


extern "C" int32_t tvr_derive(uint32_t derive, const tvr_token* input, size_t len, tvr_output* out) {
    *out = tvr_output{};
    OutputHolder* holder = nullptr;
    try {
        holder = take_holder();
        out->owner = holder;
        tavrin::TokenStream in = from_abi(input, len);
        bool text_runs = (derive & TVR_TEXT_RUNS) != 0;
        derive &= ~static_cast<uint32_t>(TVR_TEXT_RUNS);
        switch (derive) {
            case TVR_CHOICE: holder->tokens = tavrin::derive_choice(in); break;
            case TVR_ENUMERATED: holder->tokens = tavrin::derive_enumerated(in); break;
            case TVR_SEQUENCE: holder->tokens = tavrin::derive_sequence(in); break;
            case TVR_VALUE_ORD: holder->tokens = tavrin::derive_value_ord(in); break;
            default: throw tavrin::InvariantError("unknown derive id " + std::to_string(derive));
        }
        if (text_runs) {
            to_abi_with_text(*holder);  // checks the balance too
        } else {
            if (!tavrin::balanced(tavrin::TokenRange(holder->tokens))) {
                throw tavrin::InvariantError("unbalanced output");
            }
            to_abi(*holder);
        }
        out->tokens = holder->flat.data();
        out->len = holder->flat.size();
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(out, holder, "tavrin_derive: out of memory");
    } catch (const std::exception& e) {
        return fail(out, holder, "tavrin_derive: internal error", e.what());
    } catch (...) {
        return fail(out, holder, "tavrin_derive: internal error");
    }
}

extern "C" void tvr_output_free(tvr_output* out) {
    if (out == nullptr) return;
    give_back(static_cast<OutputHolder*>(out->owner));
    *out = tvr_output{};
}
