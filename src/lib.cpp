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

TokenStream default_lifetime() {
    return TokenStream{make_punct('\'', true), make_ident("__tavrin_lifetime")};
}

}  // namespace tavrin

// ---- C ABI ----------------------------------------------------------------

namespace {

struct OutputHolder {
    tavrin::TokenStream tokens;
    std::vector<tvr_token> flat;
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

uint8_t delim_flag(tavrin::Delim d) {
    switch (d) {
        case tavrin::Delim::Paren: return TVR_PAREN;
        case tavrin::Delim::Bracket: return TVR_BRACKET;
        case tavrin::Delim::Brace: return TVR_BRACE;
        case tavrin::Delim::None: return TVR_NONE;
    }
    return TVR_NONE;
}

void to_abi(OutputHolder& holder) {
    holder.flat.reserve(holder.tokens.size());
    for (const tavrin::Token& t : holder.tokens) {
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
        holder.flat.push_back(out);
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

extern "C" int32_t tvr_derive(uint32_t derive, const tvr_token* input, size_t len, tvr_output* out) {
    *out = tvr_output{};
    OutputHolder* holder = nullptr;
    try {
        holder = new OutputHolder();
        out->owner = holder;
        tavrin::TokenStream in = from_abi(input, len);
        switch (derive) {
            case TVR_CHOICE: holder->tokens = tavrin::derive_choice(in); break;
            case TVR_ENUMERATED: holder->tokens = tavrin::derive_enumerated(in); break;
            case TVR_SEQUENCE: holder->tokens = tavrin::derive_sequence(in); break;
            case TVR_VALUE_ORD: holder->tokens = tavrin::derive_value_ord(in); break;
            default: throw tavrin::InvariantError("unknown derive id " + std::to_string(derive));
        }
        if (!tavrin::balanced(tavrin::TokenRange(holder->tokens))) {
            throw tavrin::InvariantError("unbalanced output");
        }
        to_abi(*holder);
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
