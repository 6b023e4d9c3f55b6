// The cost of one Sequence expansion, against the cost of only reading the
// item (the part every derive pays), on a certificate-sized struct. Compare
// the ratios printed in one run; absolute times on a shared machine are noise.
#include <benchmark/benchmark.h>

#include "lib.hpp"
#include "syntax/item.hpp"
#include "syntax/lexer.hpp"

namespace {

const char kItem[] = R"(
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

const tavrin::TokenStream& input() {
    static const tavrin::TokenStream tokens = tavrin::lex(kItem, 1, tavrin::SpanMode::Sequential).tokens;
    return tokens;
}

// Copying the input: what handing the tokens over costs the core at least.
void BM_CopyInput(benchmark::State& state) {
    for (auto _ : state) {
        tavrin::TokenStream copy = input();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyInput);

void BM_ParseItem(benchmark::State& state) {
    for (auto _ : state) {
        auto item = tavrin::parse_item(input());
        benchmark::DoNotOptimize(&item);
    }
}
BENCHMARK(BM_ParseItem);

void BM_DeriveSequence(benchmark::State& state) {
    std::size_t tokens = 0;
    for (auto _ : state) {
        tavrin::TokenStream out = tavrin::derive_sequence(input());
        tokens = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output_tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_DeriveSequence);

}  // namespace

BENCHMARK_MAIN();
