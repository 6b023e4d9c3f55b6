// Expands a derive over Rust source text and prints the generated tokens:
//   expand sequence|choice|enumerated|value_ord < item.rs
// Errors are printed with the source text their span covers.
#include <cstdio>
#include <string>

#include "lib.hpp"
#include "syntax/lexer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s sequence|choice|enumerated|value_ord < item.rs\n", argv[0]);
        return 2;
    }
    std::string src;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) src.append(buf, n);
    tavrin::LexResult lexed = tavrin::lex(src, 1, tavrin::SpanMode::Sequential);
    if (!lexed.ok) {
        std::fprintf(stderr, "lex error at %zu: %s\n", lexed.offset, lexed.message.c_str());
        return 1;
    }
    std::string which = argv[1];
    tavrin::TokenStream out = which == "sequence"     ? tavrin::derive_sequence(lexed.tokens)
                              : which == "choice"     ? tavrin::derive_choice(lexed.tokens)
                              : which == "enumerated" ? tavrin::derive_enumerated(lexed.tokens)
                                                      : tavrin::derive_value_ord(lexed.tokens);
    std::printf("%s\n", tavrin::to_string(out).c_str());
    // Name the source text of every span that the output points at, for errors.
    auto text_of = [&](tavrin::SpanId id) -> std::string {
        if (id == tavrin::kCallSite || id - 1 >= lexed.ranges.size()) return "<call site>";
        const tavrin::SourceRange& r = lexed.ranges[id - 1];
        return src.substr(r.begin, r.end - r.begin);
    };
    for (std::size_t i = 0; i + 3 < out.size(); ++i) {
        if (out[i].is_ident("compile_error")) {
            std::printf("error span: from `%s` to `%s`\n", text_of(out[i].span).c_str(),
                        text_of(out[i + 3].span).c_str());
        }
    }
    return 0;
}
