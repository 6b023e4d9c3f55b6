/* The C ABI between the Rust layer (src/lib.rs) and the C++ core.
 *
 * Token streams cross as flat arrays: a delimited group is an OPEN token, its
 * contents, and a CLOSE token. Spans never cross: every input token carries a
 * span id, an index into a table that only the Rust side holds; id 0 is the
 * call site of the derive. Output tokens name an input span id, or 0.
 *
 * Must stay in sync with the `#[repr(C)]` mirror in src/lib.rs. */
#ifndef TAVRIN_ABI_H
#define TAVRIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TVR_IDENT = 0,   /* text: the identifier, "r#" included for raw ones */
    TVR_PUNCT = 1,   /* text: one punctuation character; flag: 1 when joint */
    TVR_LITERAL = 2, /* text: the literal exactly as written */
    TVR_OPEN = 3,    /* flag: delimiter; span: the whole group */
    TVR_CLOSE = 4,   /* flag: delimiter; span: the closing delimiter */
    TVR_TEXT = 5     /* output only: Rust source text of a run of call-site
                        tokens and groups, to be lexed as one stream. flag: 0,
                        or when several runs have this text, a number from 1
                        to 255 that they share */
};

enum { TVR_PAREN = 0, TVR_BRACKET = 1, TVR_BRACE = 2, TVR_NONE = 3 };

enum { TVR_CHOICE = 0, TVR_ENUMERATED = 1, TVR_SEQUENCE = 2, TVR_VALUE_ORD = 3 };

/* Or'ed into the derive id: the output gives runs of call-site tokens as
 * TVR_TEXT tokens (a run of a few tokens stays plain tokens). Call-site tokens
 * are those that parsed text gets; a token is left out of a run when text
 * would lose something about it (an invisible delimiter, a negative literal,
 * joint spacing before a non-punctuation). */
enum { TVR_TEXT_RUNS = 0x100 };

typedef struct {
    uint8_t kind;
    uint8_t flag;
    uint32_t span;
    const uint8_t *text; /* not NUL-terminated; NULL when len is 0 */
    size_t len;
} tvr_token;

typedef struct {
    const tvr_token *tokens; /* owned by the core until tvr_output_free */
    size_t len;
    const uint8_t *message; /* set when tvr_derive returns non-zero */
    size_t message_len;
    void *owner;
} tvr_output;

/* Runs one derive. Returns 0 with the output tokens, or 1 with a message when
 * the core failed internally (out of memory, a broken invariant). Never
 * throws. The output must be released with tvr_output_free. Output tokens may
 * point into the input's text, which must stay alive and unchanged until
 * then. */
int32_t tvr_derive(uint32_t derive, const tvr_token *input, size_t len, tvr_output *out);

void tvr_output_free(tvr_output *out);

#ifdef __cplusplus
}
#endif

#endif
