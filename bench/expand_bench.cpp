// The cost of one expansion of each derive, against the cost of only reading
// the item (the part every derive pays), on certificate-sized items. Compare
// the ratios printed in one run; absolute times on a shared machine are noise.
// Items per second count input tokens, so their inverse is the time per token.
#include <benchmark/benchmark.h>

#include "lib.hpp"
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

}  // namespace

BENCHMARK_MAIN();
