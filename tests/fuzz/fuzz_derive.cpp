// Feeds arbitrary bytes to the core two ways: as Rust source text lexed into
// an item, and as a raw token array through the C ABI, as a broken Rust layer
// or a compiler with unusual token streams might hand it over. Every derive
// must return tokens or a failure status, and never crash.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "abi.h"
#include "lib.hpp"
#include "syntax/lexer.hpp"

namespace {

void run_all(const tvr_token* tokens, size_t len) {
    for (uint32_t derive = TVR_CHOICE; derive <= TVR_VALUE_ORD; ++derive) {
        tvr_output out;
        tvr_derive(derive, tokens, len, &out);
        tvr_output_free(&out);
    }
}

std::vector<tvr_token> to_abi(const tavrin::TokenStream& s) {
    std::vector<tvr_token> flat;
    for (const tavrin::Token& t : s) {
        tvr_token f{};
        f.kind = static_cast<uint8_t>(t.kind);
        f.flag = t.kind == tavrin::TokenKind::Punct ? (t.joint ? 1 : 0) : static_cast<uint8_t>(t.delim);
        f.span = t.span;
        f.text = reinterpret_cast<const uint8_t*>(t.text.data());
        f.len = t.text.size();
        flat.push_back(f);
    }
    return flat;
}

double g_slowest_ms = 0;
size_t g_slowest_size = 0;

void report_slowest() { std::fprintf(stderr, "slowest input: %.1f ms (%zu bytes)\n", g_slowest_ms, g_slowest_size); }

void run_input(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto start = std::chrono::steady_clock::now();
    run_input(data, size);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > g_slowest_ms) {
        if (g_slowest_ms == 0) std::atexit(report_slowest);
        g_slowest_ms = ms;
        g_slowest_size = size;
    }
    return 0;
}

namespace {

void run_input(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Views of the input, which lives for the whole run: interning every
    // text would keep all inputs ever tried.
    tavrin::LexResult lexed = tavrin::lex(text, 1, tavrin::SpanMode::Sequential, tavrin::TextMode::View);
    if (lexed.ok) {
        std::vector<tvr_token> flat = to_abi(lexed.tokens);
        run_all(flat.data(), flat.size());
    }
    // Raw tokens: 4 bytes each (kind, flag, span, text length) followed by the text.
    std::vector<tvr_token> raw;
    size_t i = 0;
    while (i + 4 <= size) {
        tvr_token t{};
        t.kind = data[i] % 6;  // 5 is no kind at all
        t.flag = data[i + 1] % 5;
        t.span = data[i + 2];
        size_t n = data[i + 3] % 8;
        i += 4;
        if (n > size - i) n = size - i;
        t.text = n ? data + i : nullptr;
        t.len = n;
        i += n;
        raw.push_back(t);
    }
    run_all(raw.data(), raw.size());
}

}  // namespace
