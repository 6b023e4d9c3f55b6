// The cost of one expansion of each derive, against the cost of only reading
// the item (the part every derive pays), on certificate-sized items. Compare
// the ratios printed in one run; absolute times on a shared machine are noise.
// Items per second count input tokens, so their inverse is the time per token.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "abi.h"
#include "choice.hpp"
#include "lib.hpp"
#include "sequence.hpp"
#include "syntax/item.hpp"
#include "syntax/lexer.hpp"

namespace {

const char kSequence[] = R"(
/// TBSCertificate
#[derive(Sequence)]
pub struct TbsCertificate<'a> {
    #[asn1(context_specific = "0", default = "Default::default")]
    pub version: u8,
    pub serial_number: tavrin::asn1::IntegerRef<'a>,
    pub signature: AlgorithmIdentifier<'a>,
    pub issuer: tavrin::asn1::AnyRef<'a>,
    pub validity: Validity,
    pub subject: tavrin::asn1::AnyRef<'a>,
    pub subject_public_key_info: SubjectPublicKeyInfo<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub issuer_unique_id: Option<tavrin::asn1::BitStringRef<'a>>,
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", optional = "true")]
    pub subject_unique_id: Option<tavrin::asn1::BitStringRef<'a>>,
    #[asn1(context_specific = "3", optional = "true")]
    pub extensions: Option<Vec<Extension<'a>>>,
    #[asn1(type = "UTF8String", optional = "true")]
    pub comment: Option<&'a str>,
}
)";

const char kChoice[] = R"(
#[derive(Choice)]
pub enum GeneralName<'a> {
    #[asn1(context_specific = "0", tag_mode = "IMPLICIT", constructed = "true")]
    OtherName(tavrin::asn1::AnyRef<'a>),
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "IA5String")]
    Rfc822Name(&'a str),
    #[asn1(context_specific = "2", tag_mode = "IMPLICIT", type = "IA5String")]
    DnsName(&'a str),
    #[asn1(context_specific = "4")]
    DirectoryName(Name<'a>),
    #[asn1(type = "UTF8String")]
    Text(&'a str),
    Number(u32),
}
)";

tavrin::TokenStream lexed(const char* text) { return tavrin::lex(text, 1, tavrin::SpanMode::Sequential).tokens; }

const tavrin::TokenStream& sequence_input() {
    static const tavrin::TokenStream tokens = lexed(kSequence);
    return tokens;
}

const tavrin::TokenStream& choice_input() {
    static const tavrin::TokenStream tokens = lexed(kChoice);
    return tokens;
}

void count(benchmark::State& state, const tavrin::TokenStream& input, std::size_t output) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["output_tokens"] = static_cast<double>(output);
}

// Copying the input: what handing the tokens over costs the core at least.
void BM_CopyInput(benchmark::State& state) {
    for (auto _ : state) {
        tavrin::TokenStream copy = sequence_input();
        benchmark::DoNotOptimize(copy.data());
    }
    count(state, sequence_input(), 0);
}
BENCHMARK(BM_CopyInput);

void BM_ParseItem(benchmark::State& state) {
    for (auto _ : state) {
        auto item = tavrin::parse_item(sequence_input());
        benchmark::DoNotOptimize(&item);
    }
    count(state, sequence_input(), 0);
}
BENCHMARK(BM_ParseItem);

// Reading the item and building the model, without emitting it: the part of
// a derive that its emitters start from.
template <typename Model>
void read_model(benchmark::State& state, const tavrin::TokenStream& input) {
    for (auto _ : state) {
        tavrin::Result<tavrin::DeriveItem> item = tavrin::parse_item(input);
        tavrin::Result<Model> model = Model::new_(std::move(item).value());
        benchmark::DoNotOptimize(&model);
    }
    count(state, input, 0);
}

void BM_ModelSequence(benchmark::State& state) { read_model<tavrin::DeriveSequence>(state, sequence_input()); }
BENCHMARK(BM_ModelSequence);

void BM_ModelChoice(benchmark::State& state) { read_model<tavrin::DeriveChoice>(state, choice_input()); }
BENCHMARK(BM_ModelChoice);

void BM_DeriveSequence(benchmark::State& state) {
    std::size_t tokens = 0;
    for (auto _ : state) {
        tavrin::TokenStream out = tavrin::derive_sequence(sequence_input());
        tokens = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    count(state, sequence_input(), tokens);
}
BENCHMARK(BM_DeriveSequence);

void BM_DeriveChoice(benchmark::State& state) {
    std::size_t tokens = 0;
    for (auto _ : state) {
        tavrin::TokenStream out = tavrin::derive_choice(choice_input());
        tokens = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    count(state, choice_input(), tokens);
}
BENCHMARK(BM_DeriveChoice);

// The types of the crate that bench/compare.sh generates, one item each, as
// the Rust layer hands them over: every fifth a CHOICE of 4 alternatives, the
// rest SEQUENCEs of 3 to 12 fields cycling through eight settings.
std::vector<std::string> crate_items(int types) {
    static const char* const kSettings[] = {
        "    pub f{j}: u32,\n",
        "    #[asn1(context_specific = \"{j}\")]\n    pub f{j}: u32,\n",
        "    #[asn1(context_specific = \"{j}\", tag_mode = \"IMPLICIT\", optional = \"true\")]\n    pub f{j}: Option<bool>,\n",
        "    #[asn1(type = \"UTF8String\", optional = \"true\")]\n    pub f{j}: Option<&'a str>,\n",
        "    #[asn1(default = \"zero\")]\n    pub f{j}: u32,\n",
        "    #[asn1(type = \"OCTET STRING\")]\n    pub f{j}: &'a [u8],\n",
        "    #[asn1(context_specific = \"{j}\", default = \"no\")]\n    pub f{j}: bool,\n",
        "    pub f{j}: AnyRef<'a>,\n",
    };
    std::vector<std::string> items;
    for (int i = 0; i < types; ++i) {
        std::string n = std::to_string(i);
        if (i % 5 == 4) {
            items.push_back("#[derive(Choice)]\npub enum T" + n + "<'a> {\n"
                            "    #[asn1(context_specific = \"0\")]\n    A(u32),\n"
                            "    #[asn1(context_specific = \"1\", tag_mode = \"IMPLICIT\", type = \"UTF8String\")]\n"
                            "    B(&'a str),\n"
                            "    #[asn1(type = \"OCTET STRING\")]\n    C(&'a [u8]),\n"
                            "    D(bool),\n}\n");
            continue;
        }
        int fields = 3 + i % 10;
        bool borrows = false;
        std::string body;
        for (int j = 0; j < fields; ++j) {
            int s = (i + j) % 8;
            borrows |= s == 3 || s == 5 || s == 7;
            std::string field = kSettings[s];
            for (std::size_t at; (at = field.find("{j}")) != std::string::npos;) field.replace(at, 3, std::to_string(j));
            body += field;
        }
        items.push_back("#[derive(Sequence)]\npub struct T" + n + (borrows ? "<'a>" : "") + " {\n" + body + "}\n");
    }
    return items;
}

// An item as the Rust layer hands it to the core: flat records whose texts
// point into storage of its own, the derive attribute left out as the
// compiler leaves it out.
struct FlatItem {
    std::uint32_t derive;
    std::string source;
    tavrin::TokenStream tokens;
    std::vector<tvr_token> flat;
};

const std::vector<FlatItem>& crate_input() {
    static const std::vector<FlatItem> items = [] {
        std::vector<FlatItem> out;
        for (std::string& text : crate_items(200)) {
            FlatItem item;
            item.derive = text.find("derive(Choice)") != std::string::npos ? TVR_CHOICE : TVR_SEQUENCE;
            item.source = text.substr(text.find('\n') + 1);
            out.push_back(std::move(item));
        }
        for (FlatItem& item : out) {
            item.tokens = tavrin::lex(item.source, 1, tavrin::SpanMode::Sequential, tavrin::TextMode::View).tokens;
            for (const tavrin::Token& t : item.tokens) item.flat.push_back(tavrin::abi_token(t));
        }
        return out;
    }();
    return items;
}

std::size_t derive_flat(const FlatItem& item) {
    tvr_output out{};
    int32_t status = tvr_derive(item.derive | TVR_TEXT_RUNS, item.flat.data(), item.flat.size(), &out);
    std::size_t tokens = status == 0 ? out.len : 0;
    tvr_output_free(&out);
    return tokens;
}

// The generated crate's types in turn through the C ABI, as the Rust layer
// calls it: conversion from and to its records included.
void BM_DeriveCrate(benchmark::State& state) {
    const std::vector<FlatItem>& items = crate_input();
    std::size_t i = 0, input = 0, output = 0;
    for (auto _ : state) {
        const FlatItem& item = items[i++ % items.size()];
        output += derive_flat(item);
        input += item.flat.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(input));
    state.counters["output_tokens"] = static_cast<double>(output) / static_cast<double>(i);
}
BENCHMARK(BM_DeriveCrate);

// The same items handed to the derives directly, without the C ABI: the
// difference to BM_DeriveCrate is what the conversions to and from its
// records cost.
void BM_DeriveCrateNoAbi(benchmark::State& state) {
    const std::vector<FlatItem>& items = crate_input();
    std::size_t i = 0, input = 0, output = 0;
    for (auto _ : state) {
        const FlatItem& item = items[i++ % items.size()];
        tavrin::TokenStream out = item.derive == TVR_CHOICE ? tavrin::derive_choice(item.tokens)
                                                            : tavrin::derive_sequence(item.tokens);
        output += out.size();
        benchmark::DoNotOptimize(out.data());
        input += item.flat.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(input));
    state.counters["output_tokens"] = static_cast<double>(output) / static_cast<double>(i);
}
BENCHMARK(BM_DeriveCrateNoAbi);

// The same with cold caches, as in the compiler, which does much work of its
// own between two derives: each call comes after a pass over more memory than
// a core's caches hold. Only the call is timed.
void BM_DeriveCrateCold(benchmark::State& state) {
    const std::vector<FlatItem>& items = crate_input();
    std::vector<unsigned char> other(8u << 20);
    std::size_t i = 0, input = 0, output = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < other.size(); at += 64) other[at] = static_cast<unsigned char>(at + i);
        benchmark::ClobberMemory();
        const FlatItem& item = items[i++ % items.size()];
        auto start = std::chrono::steady_clock::now();
        output += derive_flat(item);
        auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        input += item.flat.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(input));
    state.counters["output_tokens"] = static_cast<double>(output) / static_cast<double>(i);
}
BENCHMARK(BM_DeriveCrateCold)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
