// Expands every derived item found in Rust source files and prints each
// output token on a line of its own: kind, delimiter or spacing, span id and
// text. Two dumps taken before and after a change of the core show whether the
// output tokens, spans included, stayed the same:
//
//   dump_expansions tests/*.rs tests/ui/cases/*.rs > before.txt
//
// An item is found by its `#[derive(...)]` attribute at any depth and runs
// from that attribute to the end of the declaration (a brace group or `;`);
// every derive of this crate that the attribute names is run on it.
#include <cstdio>
#include <string>
#include <vector>

#include "lib.hpp"
#include "syntax/lexer.hpp"

namespace {

std::string read_file(const char* path) {
    std::string out;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

const char* kind_name(const tavrin::Token& t) {
    switch (t.kind) {
        case tavrin::TokenKind::Ident: return "ident";
        case tavrin::TokenKind::Punct: return t.joint ? "punct-joint" : "punct";
        case tavrin::TokenKind::Literal: return "literal";
        case tavrin::TokenKind::Open: return "open";
        case tavrin::TokenKind::Close: return "close";
    }
    return "?";
}

const char* delim_text(tavrin::Delim d, bool open) {
    switch (d) {
        case tavrin::Delim::Paren: return open ? "(" : ")";
        case tavrin::Delim::Bracket: return open ? "[" : "]";
        case tavrin::Delim::Brace: return open ? "{" : "}";
        case tavrin::Delim::None: return open ? "<none" : "none>";
    }
    return "?";
}

// The end of the declaration that starts at `p`: past the first brace group
// or `;` at this level.
const tavrin::Token* item_end(const tavrin::Token* p, const tavrin::Token* end) {
    while (p != end) {
        if (p->is_open(tavrin::Delim::Brace)) return tavrin::skip_tree(p, end);
        if (p->is_punct(';')) return p + 1;
        p = tavrin::skip_tree(p, end);
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string src = read_file(argv[i]);
        tavrin::LexResult lexed = tavrin::lex(src, 1, tavrin::SpanMode::Sequential, tavrin::TextMode::View);
        if (!lexed.ok) {
            std::printf("== %s: lex error: %s\n", argv[i], lexed.message.c_str());
            continue;
        }
        const tavrin::Token* begin = lexed.tokens.data();
        const tavrin::Token* end = begin + lexed.tokens.size();
        for (const tavrin::Token* p = begin; p + 3 < end; ++p) {
            // `#` `[` `derive` `(`
            if (!p->is_punct('#') || !p[1].is_open(tavrin::Delim::Bracket) || !p[2].is_ident("derive") ||
                !p[3].is_open(tavrin::Delim::Paren)) {
                continue;
            }
            const tavrin::Token* args_end = tavrin::group_close(p + 3, end);
            const tavrin::Token* item = tavrin::skip_tree(p + 1, end);
            tavrin::TokenStream input(item, item_end(item, end));
            for (const tavrin::Token* a = p + 4; a < args_end; ++a) {
                if (a->kind != tavrin::TokenKind::Ident) continue;
                tavrin::TokenStream out;
                if (a->is_ident("Sequence")) {
                    out = tavrin::derive_sequence(input);
                } else if (a->is_ident("Choice")) {
                    out = tavrin::derive_choice(input);
                } else if (a->is_ident("Enumerated")) {
                    out = tavrin::derive_enumerated(input);
                } else if (a->is_ident("ValueOrd")) {
                    out = tavrin::derive_value_ord(input);
                } else {
                    continue;
                }
                std::printf("== %s: %s at token %zu\n", argv[i], std::string(a->text).c_str(),
                            static_cast<std::size_t>(p - begin));
                for (const tavrin::Token& t : out) {
                    bool group = t.kind == tavrin::TokenKind::Open || t.kind == tavrin::TokenKind::Close;
                    std::printf("%s %u %s\n", kind_name(t), static_cast<unsigned>(t.span),
                                group ? delim_text(t.delim, t.kind == tavrin::TokenKind::Open)
                                      : std::string(t.text).c_str());
                }
            }
        }
    }
    return 0;
}
