#!/usr/bin/env bash
# Side by side on the same generated types: this crate's derives, the floor
# (a derive that visits every input token and returns nothing: what rustc
# charges any derive) and a syn-based peer (Debian's librust-asn1-derive-dev,
# which derives the same decoders and encoders for its own runtime). Prints
# medians of alternating runs and, in the last lines, the ratios to the peer.
#
#   bash bench/compare.sh            (TYPES=2000 RUNS=5 JOBS=4)
#
# Figures: rustc's expand_crate pass (-Z time-passes, no analysis), a clean
# release build of the macro crate alone, `cargo check` of the user crate,
# the size of the expanded source, the passes that cost most in that
# `cargo check` (-Z time-passes), and the C++ core's Google Benchmark.
# The peer's crates, and cc for this crate's build script, come from
# /usr/share/cargo/registry through a cargo home made for this run only
# (scripts/cargo-offline.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
types="${TYPES:-2000}"
runs="${RUNS:-5}"
jobs="${JOBS:-4}"
work="$root/target/bench-compare"
registry=/usr/share/cargo/registry
rm -rf "$work/ours" "$work/floor" "$work/peer" "$work/floor_derive"
mkdir -p "$work"

# --- The peer, from Debian ----------------------------------------------------
if ! ls -d "$registry"/asn1_derive-0.12.* >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        librust-asn1-dev librust-asn1-derive-dev >/dev/null
fi
peer_version=$(basename "$(ls -d "$registry"/asn1-0.12.* | sort -V | tail -1)" | sed 's/^asn1-//')
# Every registry crate (the peer's, and cc for this crate's build script)
# from Debian, so that both sides build from the same place.
export TAVRIN_CARGO_SOURCE=debian
source "$root/scripts/cargo-offline.sh"

# --- Generated types ----------------------------------------------------------
# Type i: every fifth a CHOICE of 4 alternatives, the rest SEQUENCEs of 3 to
# 12 fields cycling through the settings below, one setting per field.
#   setting   this crate                                   the peer
#   0 plain   u32                                          u64
#   1 [k]     context_specific = k (EXPLICIT)              Explicit<u64, k>
#   2 [k] opt context_specific, IMPLICIT, optional         #[implicit(k)] Option
#   3 str opt type = "UTF8String", optional                Option<Utf8String>
#   4 default default = fn                                 #[default(0)]
#   5 octets  type = "OCTET STRING"                        &[u8]
#   6 [k] dft context_specific = k, default = fn           #[explicit(k)] #[default(false)]
#   7 any     AnyRef                                       Tlv
gen() { # ours|peer
    local side="$1" i j n s k lt
    if [ "$side" = ours ]; then
        echo '#![allow(dead_code)]'
        echo 'use tavrin::asn1::AnyRef;'
        echo 'use tavrin_derive::{Choice, Sequence};'
        echo 'fn zero() -> u32 { 0 }'
        echo 'fn no() -> bool { false }'
    else
        echo '#![allow(dead_code)]'
    fi
    for ((i = 0; i < types; i++)); do
        if ((i % 5 == 4)); then
            if [ "$side" = ours ]; then
                printf '#[derive(Choice)]\npub enum T%d<'"'"'a> {\n' "$i"
                printf '    #[asn1(context_specific = "0")]\n    A(u32),\n'
                printf '    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", type = "UTF8String")]\n    B(&'"'"'a str),\n'
                printf '    #[asn1(type = "OCTET STRING")]\n    C(&'"'"'a [u8]),\n'
                printf '    D(bool),\n}\n'
            else
                printf '#[derive(asn1::Asn1Read, asn1::Asn1Write)]\npub enum T%d<'"'"'a> {\n' "$i"
                printf '    #[explicit(0)]\n    A(u64),\n'
                printf '    #[implicit(1)]\n    B(asn1::Utf8String<'"'"'a>),\n'
                printf '    C(&'"'"'a [u8]),\n'
                printf '    D(bool),\n}\n'
            fi
            continue
        fi
        n=$((3 + i % 10))
        # The lifetime only when a field borrows (settings 3, 5 and 7, and
        # 1 on the peer's side).
        lt=""
        for ((j = 0; j < n; j++)); do
            case "$side$(((i + j) % 8))" in *3 | *5 | *7 | peer1) lt="<'a>" ;; esac
        done
        if [ "$side" = ours ]; then
            printf '#[derive(Sequence)]\npub struct T%d%s {\n' "$i" "$lt"
        else
            printf '#[derive(asn1::Asn1Read, asn1::Asn1Write)]\npub struct T%d%s {\n' "$i" "$lt"
        fi
        for ((j = 0; j < n; j++)); do
            s=$(((i + j) % 8))
            k=$j
            if [ "$side" = ours ]; then
                case $s in
                    0) printf '    pub f%d: u32,\n' "$j" ;;
                    1) printf '    #[asn1(context_specific = "%d")]\n    pub f%d: u32,\n' "$k" "$j" ;;
                    2) printf '    #[asn1(context_specific = "%d", tag_mode = "IMPLICIT", optional = "true")]\n    pub f%d: Option<bool>,\n' "$k" "$j" ;;
                    3) printf '    #[asn1(type = "UTF8String", optional = "true")]\n    pub f%d: Option<&'"'"'a str>,\n' "$j" ;;
                    4) printf '    #[asn1(default = "zero")]\n    pub f%d: u32,\n' "$j" ;;
                    5) printf '    #[asn1(type = "OCTET STRING")]\n    pub f%d: &'"'"'a [u8],\n' "$j" ;;
                    6) printf '    #[asn1(context_specific = "%d", default = "no")]\n    pub f%d: bool,\n' "$k" "$j" ;;
                    7) printf '    pub f%d: AnyRef<'"'"'a>,\n' "$j" ;;
                esac
            else
                case $s in
                    0) printf '    pub f%d: u64,\n' "$j" ;;
                    1) printf '    pub f%d: asn1::Explicit<'"'"'a, u64, %d>,\n' "$j" "$k" ;;
                    2) printf '    #[implicit(%d)]\n    pub f%d: Option<bool>,\n' "$k" "$j" ;;
                    3) printf '    pub f%d: Option<asn1::Utf8String<'"'"'a>>,\n' "$j" ;;
                    4) printf '    #[default(0u64)]\n    pub f%d: u64,\n' "$j" ;;
                    5) printf '    pub f%d: &'"'"'a [u8],\n' "$j" ;;
                    6) printf '    #[explicit(%d)]\n    #[default(false)]\n    pub f%d: bool,\n' "$k" "$j" ;;
                    7) printf '    pub f%d: asn1::Tlv<'"'"'a>,\n' "$j" ;;
                esac
            fi
        done
        printf '}\n'
    done
}

manifest() { # name, dependency lines...
    local name="$1"
    shift
    printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n[workspace]\n[dependencies]\n' "$name"
    printf '%s\n' "$@"
}

mkdir -p "$work/ours/src" "$work/floor/src" "$work/peer/src" "$work/floor_derive/src"
manifest ours "tavrin_derive = { path = \"$root\" }" "tavrin = { path = \"$root/runtime\" }" >"$work/ours/Cargo.toml"
manifest floor "floor_derive = { path = \"$work/floor_derive\" }" "tavrin = { path = \"$root/runtime\" }" \
    >"$work/floor/Cargo.toml"
manifest peer "asn1 = { version = \"=$peer_version\", default-features = false, features = [\"derive\", \"std\", \"const-generics\"] }" \
    >"$work/peer/Cargo.toml"
gen ours >"$work/ours/src/lib.rs"
sed 's/^use tavrin_derive::/use floor_derive::/' "$work/ours/src/lib.rs" >"$work/floor/src/lib.rs"
gen peer >"$work/peer/src/lib.rs"
manifest floor_derive >"$work/floor_derive/Cargo.toml"
printf '[lib]\nproc-macro = true\n' >>"$work/floor_derive/Cargo.toml"
cat >"$work/floor_derive/src/lib.rs" <<'RS'
//! Visits every token of its input and returns nothing.
use proc_macro::{TokenStream, TokenTree};

fn visit(input: TokenStream) -> usize {
    let mut n = 0;
    for tree in input {
        n += 1;
        if let TokenTree::Group(g) = tree {
            n += visit(g.stream());
        }
    }
    n
}

#[proc_macro_derive(Sequence, attributes(asn1))]
pub fn sequence(input: TokenStream) -> TokenStream {
    std::hint::black_box(visit(input));
    TokenStream::new()
}

#[proc_macro_derive(Choice, attributes(asn1))]
pub fn choice(input: TokenStream) -> TokenStream {
    std::hint::black_box(visit(input));
    TokenStream::new()
}
RS

crates=(ours floor peer)
cargo_in() { # crate, cargo command, its args...
    local c="$1" sub="$2"
    shift 2
    env CARGO_TARGET_DIR="$work/target-$c" cargo "$sub" --offline -q -j "$jobs" --manifest-path "$work/$c/Cargo.toml" "$@"
}
now() { date +%s.%N; }

# Everything built once, so that each run below redoes only what it measures.
for c in "${crates[@]}"; do
    cargo_in "$c" build --release
    cargo_in "$c" check
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# rustc's expand_crate, in seconds.
expand_time() { # crate
    touch "$work/$1/src/lib.rs"
    RUSTC_BOOTSTRAP=1 cargo_in "$1" rustc --release -- -Z no-analysis -Z time-passes 2>&1 |
        awk '/\texpand_crate/ { sub(";", "", $2); print $2 }'
}
# A clean release build of the macro crate and its dependencies alone.
build_time() { # crate
    local package t0
    case $1 in ours) package=tavrin_derive ;; peer) package=asn1_derive ;; esac
    rm -rf "$work/target-build-$1"
    t0=$(now)
    env CARGO_TARGET_DIR="$work/target-build-$1" cargo build --offline -q -j "$jobs" --release \
        --manifest-path "$work/$1/Cargo.toml" -p "$package"
    echo "$(now) - $t0" | bc
}
check_time() { # crate
    local t0
    touch "$work/$1/src/lib.rs"
    t0=$(now)
    cargo_in "$1" check
    echo "$(now) - $t0" | bc
}

declare -A expand build check
for ((r = 0; r < runs; r++)); do
    # Alternating: one run of each crate per round, the order turned each round.
    order=("${crates[@]}")
    if ((r % 2)); then order=(peer floor ours); fi
    for c in "${order[@]}"; do
        expand[$c]+="$(expand_time "$c") "
        [ "$c" = floor ] && continue
        build[$c]+="$(build_time "$c") "
        check[$c]+="$(check_time "$c") "
    done
done
med() { tr ' ' '\n' <<<"$1" | grep . | median | xargs printf '%.2f'; }

# The passes of a touched `cargo check` (as timed above) that cost most,
# from rustc's -Z time-passes: "name seconds" a line, the five largest. A
# pass within 3% of the one above it is taken for the same work nested
# (expand_crate in macro_expand_crate) and shows once. The first run only
# settles the flags.
passes() { # crate
    local i out
    for i in 1 2; do
        touch "$work/$1/src/lib.rs"
        out=$(RUSTC_BOOTSTRAP=1 cargo_in "$1" rustc --profile check -- -Z time-passes 2>&1)
    done
    awk -F'\t' '/^time:/ && $2 != "total" { split($1, f, /[ ;]+/); print f[2], $2 }' <<<"$out" |
        sort -g -r | awk 'NR == 1 || $1 < 0.97 * last { print $2, $1; n++; last = $1 } n == 5 { exit }'
}
passes_line() { # crate
    passes "$1" | awk '{ printf "%s%s %.2f s", (NR > 1 ? ", " : ""), $1, $2 }'
}

size() { # crate -> bytes of the expanded source
    touch "$work/$1/src/lib.rs"
    RUSTC_BOOTSTRAP=1 cargo_in "$1" rustc --release -- -Z unpretty=expanded | wc -c
}

# --- The C++ core alone ---------------------------------------------------------
bench_dir="$root/target/cmake/bench"
mkdir -p "$root/target/cmake"
core_line=""
if cmake -S "$root" -B "$bench_dir" -DCMAKE_BUILD_TYPE=Release >"$bench_dir.log" 2>&1 &&
    cmake --build "$bench_dir" -j "$jobs" --target bench_expand_bench >>"$bench_dir.log" 2>&1; then
    # items_per_second counts input tokens: the time per token is its inverse.
    core_line=$("$bench_dir/bench_expand_bench" --benchmark_repetitions="$((runs > 1 ? runs : 2))" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_Derive.*_median"/ { name = $1; gsub(/"|_median|BM_/, "", name);
                  printf "%s %.2f us/derive, %.1f ns/input token; ", name, $4 / 1000, 1e9 / $7 }') || true
else
    core_line="not built (see $bench_dir.log; needs cmake and libbenchmark-dev)"
fi

e_ours=$(med "${expand[ours]}") e_floor=$(med "${expand[floor]}") e_peer=$(med "${expand[peer]}")
b_ours=$(med "${build[ours]}") b_peer=$(med "${build[peer]}")
c_ours=$(med "${check[ours]}") c_peer=$(med "${check[peer]}")
s_ours=$(size ours) s_peer=$(size peer)
p_ours=$(passes_line ours) p_peer=$(passes_line peer)
mb() { echo "scale=1; $1 / 1000000" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }

echo
echo "$types types, medians of $runs alternating runs, -j $jobs (peer: asn1_derive $peer_version)"
echo
echo "| figure | this crate | syn-based peer | floor |"
echo "|---|---|---|---|"
echo "| rustc expand_crate | ${e_ours} s | ${e_peer} s | ${e_floor} s |"
echo "| clean cargo build --release of the macro crate | ${b_ours} s | ${b_peer} s | |"
echo "| cargo check of the user crate | ${c_ours} s | ${c_peer} s | |"
echo "| expanded source (-Zunpretty=expanded) | $(mb "$s_ours") MB | $(mb "$s_peer") MB | |"
echo "| the core alone (bench_expand_bench) | ${core_line% } | | |"
echo
echo "costliest passes of cargo check (-Z time-passes), this crate: $p_ours"
echo "costliest passes of cargo check (-Z time-passes), the peer: $p_peer"
echo
echo "ratio to the peer: expand_crate $(ratio "$e_ours" "$e_peer"), above the floor" \
    "$(ratio "$(echo "$e_ours - $e_floor" | bc)" "$(echo "$e_peer - $e_floor" | bc)")"
echo "ratio to the peer: clean build $(ratio "$b_ours" "$b_peer")"
echo "ratio to the peer: cargo check $(ratio "$c_ours" "$c_peer")"
echo "ratio to the peer: expanded size $(ratio "$s_ours" "$s_peer") ($(mb "$s_ours") MB against $(mb "$s_peer") MB)"
