#!/usr/bin/env bash
# Shows that tavrin-expand and the compiler agree, so that the tool cannot
# drift from the real derives. For every fixture of this directory:
#
# - each derive receives the tokens that rustc hands it (`--input`, against
#   a stand-in proc-macro that records its input, support/input_dump.rs);
# - its errors are what rustc prints, byte for byte;
# - rustc's expansion of the fixture (`-Zunpretty=expanded`, with the built
#   proc-macro and runtime) equals rustc's expansion of the file that
#   `tavrin-expand --inline` writes (the fixture with the derives replaced by
#   the tool's output), whitespace normalised. Both go through the compiler's
#   printer, so every token the derives give must be the same, in order.
#
#   bash tests/expand/agree.sh path/to/tavrin-expand
#
# Skipped, with a message, when rustc or cargo is missing.
set -uo pipefail

tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if ! command -v rustc >/dev/null || ! command -v cargo >/dev/null; then
    echo "rustc or cargo not found: the tool's agreement with the compiler is not checked"
    exit 0
fi

source "$root/scripts/cargo-offline.sh"

# The proc-macro and the runtime, as cargo builds them.
artifact() { # pattern, cargo args...
    local pattern="$1"
    shift
    cargo build --offline --lib --message-format=json "$@" 2>/dev/null |
        grep -o "\"[^\"]*/$pattern\"" | tr -d '"' | tail -n 1
}
derive_lib="$(cd "$root" && artifact 'libtavrin_derive[^"/]*\.\(so\|dylib\)')"
runtime_lib="$(cd "$root" && artifact 'libtavrin\(-[^"/]*\)\?\.rlib' --manifest-path runtime/Cargo.toml)"
if [ ! -f "$derive_lib" ] || [ ! -f "$runtime_lib" ]; then
    echo "FAILED: cannot build the proc-macro or the runtime (got '$derive_lib', '$runtime_lib')" >&2
    exit 1
fi

expanded() { # file, output
    RUSTC_BOOTSTRAP=1 rustc --edition 2021 --crate-type lib --crate-name fixture -Zunpretty=expanded \
        --extern tavrin_derive="$derive_lib" --extern tavrin="$runtime_lib" \
        -L dependency="$(dirname "$runtime_lib")" "$1" >"$2" 2>"$2.err"
}

# Drops what the compiler's own derives generate (items marked
# `#[automatically_derived]` that name no runtime path: the tool leaves them to
# the compiler, which places them before or after ours), blank lines and runs
# of blanks. Attributes are printed from their tokens, so a path in one may
# come out as `a :: b`.
normalise() {
    awk '
        function braces(s,   o, c) { o = gsub(/\{/, "{", s); c = gsub(/\}/, "}", s); return o - c }
        function emit(s) { gsub(/[ \t]+/, " ", s); gsub(/ :: /, "::", s); sub(/^ /, "", s); sub(/ $/, "", s); if (s != "") print s }
        skip == 0 && /^ *#\[automatically_derived\]$/ { skip = 1; depth = 0; opened = 0; buf = $0; next }
        skip == 1 {
            buf = buf "\n" $0
            if ($0 ~ /^ *#\[/ && depth == 0 && !opened) next
            depth += braces($0)
            if ($0 ~ /\{/) opened = 1
            if ((opened && depth == 0) || (!opened && $0 ~ /;$/)) {
                skip = 0
                if (buf ~ /::tavrin::/) { n = split(buf, lines, "\n"); for (i = 1; i <= n; i++) emit(lines[i]) }
            }
            next
        }
        { emit($0) }
    '
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if ! rustc --edition 2021 --crate-type proc-macro --crate-name tavrin_derive "$here/support/input_dump.rs" \
    -o "$scratch/libinput_dump.so" 2>"$scratch/dump.err"; then
    cat "$scratch/dump.err" >&2
    echo "FAILED: cannot build input_dump.rs" >&2
    exit 1
fi
cd "$here"
failed=0
checked=0
for f in *.rs; do
    "$tool" --no-rustfmt "$f" >/dev/null 2>"$scratch/tool.err"
    status=$?
    # Files that are not Rust are the tool's own business.
    ((status <= 1)) || continue
    checked=$((checked + 1))
    rm -f "$scratch/dump.txt"
    TAVRIN_INPUT_DUMP="$scratch/dump.txt" RUSTC_BOOTSTRAP=1 rustc --edition 2021 --crate-type lib \
        --crate-name fixture -Zunpretty=expanded --extern tavrin_derive="$scratch/libinput_dump.so" \
        --extern tavrin="$runtime_lib" "$f" >/dev/null 2>&1
    touch "$scratch/dump.txt"
    # The compiler may expand derives of different items in another order.
    if ! diff -u <(sort "$scratch/dump.txt") <("$tool" --input "$f" | sort); then
        echo "FAILED: $f: the tokens the tool hands a derive (+) differ from rustc's (-)" >&2
        failed=1
    fi
    expanded "$f" "$scratch/rustc.rs"
    if ! diff -u "$scratch/rustc.rs.err" "$scratch/tool.err"; then
        echo "FAILED: $f: the tool's errors (+) differ from rustc's (-)" >&2
        failed=1
    fi
    "$tool" --no-rustfmt --inline "$f" >"$scratch/inline.rs" 2>/dev/null
    expanded "$scratch/inline.rs" "$scratch/tool.rs"
    if ! diff -u <(normalise <"$scratch/rustc.rs") <(normalise <"$scratch/tool.rs"); then
        echo "FAILED: $f: the tool's expansion (+) differs from rustc's (-)" >&2
        failed=1
    fi
done
((checked > 0)) || { echo "FAILED: no fixture checked" >&2; exit 1; }
((failed)) || echo "tavrin-expand agrees with rustc on $checked fixtures"
exit $failed
