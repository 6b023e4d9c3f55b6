// Time and memory of one derive call through the C ABI as the input grows:
// many fields, many variants, a long attribute, deep nesting. Each family
// runs at doubling sizes up to the scale that matters (10,000 fields or
// variants, 100,000 attribute tokens, 5,000 levels) and Google Benchmark
// fits the growth (`BigO`, expected `N`). The counters give the peak heap
// bytes of one call per input token, which stays flat when memory is linear.
//
//   cmake --build build --target bench_scale_bench && build/bench_scale_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "abi.h"
#include "syntax/lexer.hpp"

// Heap accounting for the whole program: current and peak bytes in use.
namespace {
std::atomic<long> g_in_use{0};
std::atomic<long> g_peak{0};

void note_alloc(void* p) {
    if (p == nullptr) return;
    long now = g_in_use += static_cast<long>(malloc_usable_size(p));
    long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

// GCC sees `free` in a replacement `operator delete` as a mismatch; here the
// memory came from `malloc` in the replacement `operator new`.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    note_alloc(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_in_use -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

struct Input {
    tavrin::TokenStream tokens;
    std::vector<tvr_token> flat;
};

Input lexed(const std::string& src) {
    Input in;
    tavrin::LexResult r = tavrin::lex(src, 1, tavrin::SpanMode::Sequential);
    if (!r.ok) std::abort();
    in.tokens = std::move(r.tokens);
    for (const tavrin::Token& t : in.tokens) {
        tvr_token f{};
        f.kind = static_cast<std::uint8_t>(t.kind);
        f.flag = t.kind == tavrin::TokenKind::Punct ? (t.joint ? 1 : 0) : static_cast<std::uint8_t>(t.delim);
        f.span = t.span;
        f.text = t.text.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(t.text.data());
        f.len = t.text.size();
        in.flat.push_back(f);
    }
    return in;
}

// A struct of `n` fields, every fourth one tagged and optional.
std::string fields(long n) {
    std::string s = "pub struct S<'a> {";
    for (long i = 0; i < n; ++i) {
        if (i % 4 == 0) s += "#[asn1(context_specific = \"" + std::to_string(i % 31) + "\", optional = \"true\")] ";
        s += "f" + std::to_string(i) + ": " + (i % 4 == 0 ? "Option<&'a [u8]>" : "u32") + ", ";
    }
    return s + "}";
}

// An enum of `n` variants with discriminants (Enumerated) or tuple fields
// under tags (Choice).
std::string variants(long n, bool with_discriminants) {
    std::string s = with_discriminants ? "#[repr(u32)] enum E {" : "enum E<'a> {";
    for (long i = 0; i < n; ++i) {
        if (with_discriminants) {
            s += "V" + std::to_string(i) + " = " + std::to_string(i) + ", ";
        } else {
            s += "#[asn1(context_specific = \"" + std::to_string(i % 31) + "\")] V" + std::to_string(i) + "(&'a [u8]), ";
        }
    }
    return s + "}";
}

// A field whose `asn1` attribute holds `n` tokens: every pair is read before
// the keys are checked, so the whole list is parsed and the first unknown key
// is the compile error.
std::string long_attribute(long n) {
    std::string s = "struct S { #[asn1(";
    for (long i = 0; i < n / 4; ++i) s += "k" + std::to_string(i) + " = \"1\", ";
    return s + ")] a: Option<u8> }";
}

// A field type nested `n` groups deep.
std::string deep(long n) {
    return "struct S { a: " + std::string(static_cast<std::size_t>(n), '(') + "u8" +
           std::string(static_cast<std::size_t>(n), ')') + " }";
}

void run(benchmark::State& state, std::uint32_t derive, const std::string& src) {
    Input in = lexed(src);
    long peak = 0;
    std::size_t out_len = 0;
    for (auto _ : state) {
        long before = g_in_use.load();
        g_peak = before;
        tvr_output out;
        if (tvr_derive(derive, in.flat.data(), in.flat.size(), &out) != 0) state.SkipWithError("derive failed");
        out_len = out.len;
        tvr_output_free(&out);
        peak = g_peak.load() - before;
    }
    state.SetComplexityN(state.range(0));
    state.counters["in_tokens"] = static_cast<double>(in.flat.size());
    state.counters["out_tokens"] = static_cast<double>(out_len);
    state.counters["peak_bytes_per_in_token"] = static_cast<double>(peak) / static_cast<double>(in.flat.size());
}

void BM_SequenceFields(benchmark::State& s) { run(s, TVR_SEQUENCE, fields(s.range(0))); }
void BM_ValueOrdFields(benchmark::State& s) { run(s, TVR_VALUE_ORD, fields(s.range(0))); }
void BM_ChoiceVariants(benchmark::State& s) { run(s, TVR_CHOICE, variants(s.range(0), false)); }
void BM_EnumeratedVariants(benchmark::State& s) { run(s, TVR_ENUMERATED, variants(s.range(0), true)); }
void BM_AttributeTokens(benchmark::State& s) { run(s, TVR_SEQUENCE, long_attribute(s.range(0))); }
void BM_NestingDepth(benchmark::State& s) { run(s, TVR_SEQUENCE, deep(s.range(0))); }

BENCHMARK(BM_SequenceFields)->RangeMultiplier(2)->Range(625, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_ValueOrdFields)->RangeMultiplier(2)->Range(625, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_ChoiceVariants)->RangeMultiplier(2)->Range(625, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_EnumeratedVariants)->RangeMultiplier(2)->Range(625, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_AttributeTokens)->RangeMultiplier(2)->Range(6250, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_NestingDepth)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN);

}  // namespace
