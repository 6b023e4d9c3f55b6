#include "lib.hpp"

#include <algorithm>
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

TokenStream default_lifetime() {
    return TokenStream{make_punct('\'', true), make_ident("__tavrin_lifetime")};
}

}  // namespace tavrin

// ---- C ABI ----------------------------------------------------------------

namespace {

struct OutputHolder {
    tavrin::TokenStream tokens;
    std::vector<tvr_token> flat;
    std::string text;  // of the TVR_TEXT tokens
    std::string message;
};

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

// Whether joint punctuation `t` stays joint when written as text before
// `next`: before more punctuation (but not `//` or `/*`, which start
// comments, nor a lifetime's `'`), or for `'` before the name of a lifetime.
bool joins_as_text(const tavrin::Token& t, const tavrin::Token* next) {
    if (next == nullptr || next->span != tavrin::kCallSite) return false;
    if (next->kind == tavrin::TokenKind::Punct) {
        return !(t.is_punct('/') && (next->is_punct('/') || next->is_punct('*'))) && !next->is_punct('\'');
    }
    if (next->kind == tavrin::TokenKind::Ident) {
        return t.is_punct('\'') && !(next->text.size() >= 2 && next->text[0] == 'r' && next->text[1] == '#');
    }
    return false;
}

// What one pass over the output finds: for each token, whether the compiler
// can be handed it as source text, and for each Open the index of its Close.
// A token can be text when it has the call-site span (which parsed text gets)
// and its text says all there is to it; for an Open that is its whole group.
// Not text: invisible delimiters, negative literals (one token here, two in
// text), and joint punctuation that would not stay joint.
struct TextPlan {
    std::vector<uint8_t> text_ok;
    std::vector<uint32_t> close;
    std::size_t text_size = 0;  // at least the length of all the runs' text
};

// Fills `plan`; false when the groups do not balance.
bool plan_text(const tavrin::TokenStream& tokens, TextPlan& plan) {
    const std::size_t n = tokens.size();
    plan.text_ok.assign(n, 0);
    plan.close.assign(n, 0);
    struct Open {
        std::size_t index;
        bool text;  // all text so far
    };
    std::vector<Open> open;
    open.reserve(32);
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const tavrin::Token& t = tokens[i];
        size += t.text.size() + 2;  // a delimiter or the text, and a space
        bool ok = t.span == tavrin::kCallSite;
        switch (t.kind) {
            case tavrin::TokenKind::Open: open.push_back(Open{i, ok && t.delim != tavrin::Delim::None}); continue;
            case tavrin::TokenKind::Close:
                if (open.empty() || tokens[open.back().index].delim != t.delim) return false;
                ok = ok && open.back().text;
                plan.text_ok[open.back().index] = ok;
                plan.close[open.back().index] = static_cast<uint32_t>(i);
                open.pop_back();
                break;
            case tavrin::TokenKind::Literal: ok = ok && !(!t.text.empty() && t.text[0] == '-'); break;
            case tavrin::TokenKind::Punct:
                if (t.joint) ok = ok && joins_as_text(t, i + 1 < n ? &tokens[i + 1] : nullptr);
                break;
            case tavrin::TokenKind::Ident: break;
        }
        plan.text_ok[i] = ok;
        if (!ok && !open.empty()) open.back().text = false;
    }
    plan.text_size = size;
    return open.empty();
}

// Runs shorter than this many tokens (an Open and a Close count one each)
// are handed over as plain tokens: lexing a run and joining its stream to
// the others costs about as much as building five or six tokens one by one.
constexpr std::size_t kMinRunTokens = 6;

// The output with each run of tokens that can be text (see `TextPlan`) as one
// TVR_TEXT token, when it is long enough: the Rust layer has the compiler
// lex the runs' texts rather than take their tokens one by one. Runs with the
// same text share a number (their flag), so that it is lexed once.
void to_abi_with_text(OutputHolder& holder) {
    const tavrin::TokenStream& tokens = holder.tokens;
    const std::size_t n = tokens.size();
    TextPlan plan;
    if (n > UINT32_MAX || !plan_text(tokens, plan)) throw tavrin::InvariantError("unbalanced output");
    // Of the TVR_TEXT tokens: index in holder.flat, offset and length in holder.text.
    struct Run {
        std::size_t index, offset, len;
    };
    std::vector<Run> runs;
    holder.flat.reserve(n);
    holder.text.resize(plan.text_size);
    char* text = &holder.text[0];
    std::size_t used = 0;
    for (std::size_t i = 0; i < n;) {
        if (!plan.text_ok[i]) {
            holder.flat.push_back(abi_token(tokens[i]));
            ++i;
            continue;
        }
        // The run goes on while the next token (or group) at this level is text too.
        std::size_t end = i;
        while (end < n && plan.text_ok[end]) {
            end = (tokens[end].kind == tavrin::TokenKind::Open ? plan.close[end] : end) + 1;
        }
        if (end - i < kMinRunTokens) {
            for (; i < end; ++i) holder.flat.push_back(abi_token(tokens[i]));
            continue;
        }
        std::size_t begin = used;
        for (; i < end; ++i) {
            const tavrin::Token& t = tokens[i];
            switch (t.kind) {
                case tavrin::TokenKind::Open:
                    text[used++] = t.delim == tavrin::Delim::Paren ? '(' : t.delim == tavrin::Delim::Bracket ? '[' : '{';
                    break;
                case tavrin::TokenKind::Close:
                    text[used++] = t.delim == tavrin::Delim::Paren ? ')' : t.delim == tavrin::Delim::Bracket ? ']' : '}';
                    break;
                case tavrin::TokenKind::Punct:
                    if (t.text.size() == 1) {
                        text[used++] = t.text[0];
                        break;
                    }
                    [[fallthrough]];
                default:
                    std::memcpy(text + used, t.text.data(), t.text.size());
                    used += t.text.size();
                    break;
            }
            if (!(t.kind == tavrin::TokenKind::Punct && t.joint)) text[used++] = ' ';
        }
        tvr_token run{};
        run.kind = TVR_TEXT;
        run.text = reinterpret_cast<const uint8_t*>(text + begin);
        run.len = used - begin;
        runs.push_back(Run{holder.flat.size(), begin, run.len});
        holder.flat.push_back(run);
    }
    holder.text.resize(used);  // shrinks in place: the runs' pointers stay valid
    // Number the texts that several runs have (flag 1 to 255; the texts past
    // the 255th are lexed once per run): sorted by length and text, equal
    // texts are neighbours.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    auto same = [&](const Run& a, const Run& b) {
        return a.len == b.len && std::memcmp(text + a.offset, text + b.offset, a.len) == 0;
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Run& x = runs[a];
        const Run& y = runs[b];
        if (x.len != y.len) return x.len < y.len;
        return std::memcmp(text + x.offset, text + y.offset, x.len) < 0;
    });
    uint8_t numbers = 0;
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        if (!same(runs[order[k]], runs[order[k + 1]])) continue;
        tvr_token& first = holder.flat[runs[order[k]].index];
        if (first.flag == 0) {
            if (numbers == UINT8_MAX) continue;
            first.flag = ++numbers;
        }
        holder.flat[runs[order[k + 1]].index].flag = first.flag;
    }
}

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
        holder = new OutputHolder();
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
    delete static_cast<OutputHolder*>(out->owner);
    *out = tvr_output{};
}
