#!/usr/bin/env bash
# Runs tavrin-expand over the fixtures of this directory and compares what it
# prints (stdout, stderr and exit status) with expected/CASE.txt; then checks
# that no file, however broken, makes it crash.
#
#   bash tests/expand/check.sh path/to/tavrin-expand           # compare
#   bash tests/expand/check.sh path/to/tavrin-expand --update  # rewrite expected/
#
# The tool runs with --no-rustfmt, so that the output does not depend on
# whether rustfmt is installed.
set -uo pipefail

tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
update="${2:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$here"
mkdir -p expected
failed=0

# name | arguments
cases=(
    "sequence|sequence.rs"
    "choice|choice.rs"
    "tags|tags.rs"
    "choice_one_item|choice.rs --item Contact"
    "enumerated|enumerated.rs"
    "nested_item_path|sequence.rs --item pkix::name::Attribute"
    "derive_input|sequence.rs --input"
    "shapes|shapes.rs"
    "errors|errors.rs"
    "unterminated|unterminated.rs"
    "mismatched|mismatched.rs"
    "no_such_item|choice.rs --item Nope"
    "no_such_file|no_such_file.rs"
    "missing_item_name|choice.rs --item"
)

run_case() { # arguments...
    local out err status
    out="$(mktemp)" err="$(mktemp)"
    # shellcheck disable=SC2086
    "$tool" --no-rustfmt "$@" >"$out" 2>"$err"
    status=$?
    cat "$out"
    printf -- '--- stderr\n'
    cat "$err"
    printf -- '--- exit %s\n' "$status"
    rm -f "$out" "$err"
}

for case in "${cases[@]}"; do
    name="${case%%|*}"
    read -r -a args <<<"${case#*|}"
    actual="$(run_case "${args[@]}")"
    if [ "$update" = --update ]; then
        printf '%s\n' "$actual" >"expected/$name.txt"
    elif ! diff -u "expected/$name.txt" <(printf '%s\n' "$actual"); then
        echo "FAILED: $name (tavrin-expand --no-rustfmt ${args[*]})" >&2
        failed=1
    fi
done

# Without rustfmt on PATH the tool lays the code out itself, as with
# --no-rustfmt.
if ! diff <(PATH=/nonexistent "$tool" sequence.rs 2>&1) <("$tool" --no-rustfmt sequence.rs 2>&1) >/dev/null; then
    echo "FAILED: without rustfmt on PATH the output is not that of --no-rustfmt" >&2
    failed=1
fi

# Never a crash: every prefix of the fixtures (cut every few bytes, so in the
# middle of tokens, strings and groups) ends with status 0, 1 or 2.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for f in *.rs; do
    size=$(wc -c <"$f")
    for ((n = 0; n < size; n += 5)); do
        head -c "$n" "$f" >"$scratch/cut.rs"
        "$tool" --no-rustfmt "$scratch/cut.rs" >/dev/null 2>&1
        status=$?
        if ((status > 2)); then
            echo "FAILED: status $status on the first $n bytes of $f" >&2
            failed=1
            break
        fi
    done
done

# Deep nesting, of modules and of groups in an item: no stack overflow.
{
    printf 'mod m { %.0s' $(seq 50000)
    printf '#[derive(Sequence)] struct S { a: u8 }'
    printf ' }%.0s' $(seq 50000)
} >"$scratch/deep_modules.rs"
{
    printf '#[derive(Sequence)] struct S { a: '
    printf '(%.0s' $(seq 50000)
    printf ')%.0s' $(seq 50000)
    printf ' }'
} >"$scratch/deep_groups.rs"
for f in "$scratch"/deep_*.rs; do
    "$tool" --no-rustfmt "$f" >/dev/null 2>&1
    status=$?
    if ((status > 2)); then
        echo "FAILED: status $status on $(basename "$f")" >&2
        failed=1
    fi
done

# The project's own sources derive all four in every way they are used:
# each one expands without error.
for f in "$root"/tests/*.rs "$root"/examples/*.rs; do
    [ -f "$f" ] || continue
    if ! "$tool" --no-rustfmt "$f" >/dev/null 2>"$scratch/err"; then
        echo "FAILED: tavrin-expand $f" >&2
        cat "$scratch/err" >&2
        failed=1
    fi
done

exit $failed
