#!/usr/bin/env bash
# What the derive costs a user's build: `cargo check` of a crate with N
# certificate-sized structs, with and without `#[derive(Sequence)]`, and the
# core's own share of the difference (from the C++ benchmark's time per
# expansion). Prints ratios taken in one run; absolute times are noise here.
#
#   bash bench/expansion.sh [N]      (default N = 200)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
n="${1:-200}"
work="$root/target/bench-expansion"
mkdir -p "$work"
source "$root/scripts/cargo-offline.sh"

make_crate() { # dir, derive-line
    local dir="$1" derive="$2"
    mkdir -p "$dir/src"
    rm -f "$dir/Cargo.lock" # made for one registry source; this run may use another
    cat >"$dir/Cargo.toml" <<TOML
[package]
name = "$(basename "$dir")"
version = "0.0.0"
edition = "2021"
publish = false
[workspace]
[dependencies]
tavrin_derive = { path = "$root" }
tavrin = { path = "$root/runtime" }
TOML
    {
        echo "#![allow(dead_code)]"
        echo "use tavrin::asn1::{AnyRef, BitStringRef, IntegerRef, ObjectIdentifier};"
        [ -z "$derive" ] || echo "use tavrin_derive::Sequence;"
        echo "fn v1() -> u8 { 0 }"
        for i in $(seq 1 "$n"); do
            cat <<RS
$derive
pub struct Tbs$i<'a> {
    #[asn1(context_specific = "0", default = "v1")]
    pub version: u8,
    pub serial_number: IntegerRef<'a>,
    pub algorithm: ObjectIdentifier,
    pub issuer: AnyRef<'a>,
    pub subject: AnyRef<'a>,
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT", optional = "true")]
    pub issuer_unique_id: Option<BitStringRef<'a>>,
    #[asn1(type = "UTF8String", optional = "true")]
    pub comment: Option<&'a str>,
    #[asn1(context_specific = "3", optional = "true")]
    pub extensions: Option<Vec<AnyRef<'a>>>,
}
RS
        done
    } >"$dir/src/lib.rs"
    # Without the derive, the helper attribute is unknown: drop it.
    [ -n "$derive" ] || sed -i '/#\[asn1(/d' "$dir/src/lib.rs"
}

make_crate "$work/plain" ""
make_crate "$work/derived" "#[derive(Sequence)]"
export CARGO_TARGET_DIR="$work/target"
cargo check --offline -q --manifest-path "$work/plain/Cargo.toml"   # builds the dependencies once

time_check() { # dir -> seconds of a check of the crate alone
    touch "$1/src/lib.rs"
    local start end
    start=$(date +%s.%N)
    cargo check --offline -q --manifest-path "$1/Cargo.toml"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

best() { # dir -> best of 3
    local b=""
    for _ in 1 2 3; do
        t=$(time_check "$1")
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
    done
    echo "$b"
}

plain=$(best "$work/plain")
derived=$(best "$work/derived")
echo "cargo check, $n structs: without derive ${plain}s, with #[derive(Sequence)] ${derived}s"
echo "the derives add $(echo "$derived - $plain" | bc)s, $(echo "scale=2; ($derived - $plain) * 1000 / $n" | bc) ms per struct"

bench="$root/target/cmake/plain/bench_expand_bench"
if [ -x "$bench" ]; then
    per=$("$bench" --benchmark_filter=BM_DeriveSequence --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_DeriveSequence/ { print $4 }')  # cpu time, ns
    echo "the C++ core spends ${per} ns per expansion: $(echo "scale=2; $per * $n / 10000000 / ($derived - $plain)" | bc)% of what the derives add"
fi
