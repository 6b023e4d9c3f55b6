#!/usr/bin/env bash
# Builds and runs the fuzz targets, each for SECONDS (default 30):
#   fuzz_derive  raw bytes and raw ABI tokens into the core
#   fuzz_items   derive-shaped items built from the input, output properties checked
#   fuzz_der     the runtime's decoders and derived certificate types (Rust)
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Each target's output goes to target/fuzz/<target>.log; one line per target
# tells executions, coverage, crashes and the slowest input. Corpora grow in
# target/fuzz/<target>.corpus (seeded from the test fixtures) and are kept
# between runs; crashing inputs are written to target/fuzz/<target>.crash-*.
# Exits non-zero when a target crashed or could not be built. Needs clang
# with libFuzzer (Debian: clang, libclang-rt-dev); JOBS sets build
# parallelism.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-30}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_derive fuzz_items fuzz_der)
jobs="${JOBS:-4}"
out="$root/target/fuzz"
mkdir -p "$out"
source scripts/cargo-offline.sh

fuzzer_lib=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | sort -V | tail -1)
cxx_flags=(-std=c++17 -g -O2 -fsanitize=address,undefined -fno-sanitize-recover=undefined -Isrc)

# The core, compiled once with the fuzzer's instrumentation; objects are
# rebuilt when their source or any header changed.
build_core() {
    local obj="$out/obj" newest
    mkdir -p "$obj"
    newest=$(find src -name '*.hpp' -newer "$obj/.stamp" 2>/dev/null | head -1)
    [ -f "$obj/.stamp" ] || newest=yes
    local pids=() f o
    for f in $(find src -name '*.cpp'); do
        o="$obj/$(echo "$f" | tr / _).o"
        if [ -n "$newest" ] || [ ! "$o" -nt "$f" ]; then
            clang++ "${cxx_flags[@]}" -fsanitize=fuzzer-no-link -c "$f" -o "$o" &
            pids+=($!)
            while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
        fi
    done
    local ok=1 p
    for p in "${pids[@]}"; do wait "$p" || ok=0; done
    ((ok)) && touch "$obj/.stamp"
    ((ok))
}

build_cpp_target() { # name
    clang++ "${cxx_flags[@]}" -fsanitize=fuzzer -Wall -Wextra -Werror "$out"/obj/*.o "tests/fuzz/$1.cpp" \
        -o "$out/$1"
}

build_der() {
    [ -n "$fuzzer_lib" ] || { echo "no libclang_rt.fuzzer-x86_64.a (apt-get install libclang-rt-dev)"; return 1; }
    # Sanitizer coverage for the fuzzed code only: with --target, the flags
    # skip the proc-macro and build scripts, which run at build time.
    env RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR="$out/runtime" \
        RUSTFLAGS="-Cpasses=sancov-module -Cllvm-args=-sanitizer-coverage-level=3 \
-Cllvm-args=-sanitizer-coverage-inline-8bit-counters -Cllvm-args=-sanitizer-coverage-pc-table \
-Cllvm-args=-sanitizer-coverage-trace-compares --cfg fuzzing -Clink-arg=$fuzzer_lib -Clink-arg=-lstdc++" \
        cargo build --offline --release -q -j "$jobs" --manifest-path tests/fuzz/runtime/Cargo.toml \
        --target x86_64-unknown-linux-gnu &&
        cp "$out/runtime/x86_64-unknown-linux-gnu/release/fuzz_der" "$out/fuzz_der"
}

# Seeds: the Rust fixtures for the core (fuzz_items reads source text before
# a NUL byte), DER files and small elements of every type for the runtime.
seed() { # name corpus-dir
    local dir="$2" f i
    mkdir -p "$dir"
    case "$1" in
        fuzz_derive) cp tests/fuzz/corpus/* "$dir"/ ;;
        fuzz_items)
            for f in tests/ui/cases/*.rs tests/*.rs tests/fuzz/corpus/*.rs tests/lint_crate/src/*.rs examples/*.rs; do
                [ -f "$f" ] && { cat "$f"; printf '\0'; } >"$dir/seed_$(echo "$f" | tr / _)"
            done
            ;;
        fuzz_der)
            cp tests/fuzz/runtime/seeds/* "$dir"/
            for f in runtime/tests/data/*.der; do
                [ -f "$f" ] && { printf '\x00'; cat "$f"; } >"$dir/seed_$(basename "$f")"
            done
            for i in $(seq 0 25); do
                printf "$(printf '\\x%02x' "$i")\x30\x06\x02\x01\x05\x0c\x01a" >"$dir/seed_$i"
            done
            ;;
    esac
}

# One line from a libFuzzer log: executions, coverage, crash, slowest input.
summary() { # name log status
    local runs cov slow crash=0
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$2" | grep -o '[0-9]*$' | tail -1)
    [ -n "$runs" ] || runs=$(grep -o '^Done [0-9]* runs' "$2" | grep -o '[0-9]*' | tail -1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$2" | tail -1)
    slow=$(grep -o 'slowest input: .*' "$2" | tail -1)
    [ "$3" -eq 0 ] || crash=1
    printf '%-12s %s runs, %s, %s crash(es), %s\n' "$1" "${runs:-?}" "${cov:-cov: ?}" "$crash" "${slow:-slowest input: ?}"
}

status=0
if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: fuzzing skipped (apt-get install clang libclang-rt-dev)"
    exit 0
fi
need_core=0
for t in "${targets[@]}"; do [ "$t" != fuzz_der ] && need_core=1; done
if ((need_core)) && ! build_core >"$out/build.log" 2>&1; then
    echo "the core does not build for fuzzing (see $out/build.log)"
    exit 1
fi
for t in "${targets[@]}"; do
    log="$out/$t.log"
    case "$t" in
        fuzz_der) build_der >"$out/$t.build.log" 2>&1 ;;
        *) build_cpp_target "$t" >"$out/$t.build.log" 2>&1 ;;
    esac || {
        echo "$t: does not build (see $out/$t.build.log)"
        status=1
        continue
    }
    corpus="$out/$t.corpus"
    seed "$t" "$corpus"
    # Counters off: loop trip counts would fill the corpus with ever larger
    # inputs and slow every later execution.
    TAVRIN_FUZZ_SLOWEST="$out/$t.slowest" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
        "$out/$t" -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=4096 -use_counters=0 \
        -print_final_stats=1 -artifact_prefix="$out/$t." "$corpus" >"$log" 2>&1
    rc=$?
    summary "$t" "$log" "$rc"
    if ((rc)); then
        status=1
        grep -m1 -E 'ERROR|panicked|^derive [0-9]' "$log" || true
        echo "  see $log"
    fi
done
exit "$status"
