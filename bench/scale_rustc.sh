#!/usr/bin/env bash
# What the compiler does with large items, the derive inside it: a user
# crate per case, checked with `cargo check`; prints the outcome and the
# wall time of each (at most TAVRIN_SCALE_TIMEOUT seconds, default 300).
# A case is KIND_N: fields_N (a Sequence of N fields), enumerated_N and
# choice_N (N variants), attribute_N (an `asn1` attribute of N tokens),
# nesting_N (an `asn1` attribute N groups deep, left to the derive),
# docnesting_N (a `doc` attribute N deep, which rustc parses itself). The
# derive's own share is in bench/scale_bench.cpp; this shows where rustc's
# own costs and limits lie.
#
#   bash bench/scale_rustc.sh [CASE...]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$root/target/scale-rustc"
mkdir -p "$work"
source "$root/scripts/cargo-offline.sh"
export CARGO_TARGET_DIR="$work/target"

gen() { # case -> src/lib.rs body
    local n=${1##*_}
    case "$1" in
        fields_*)
            echo "#[derive(tavrin_derive::Sequence)] pub struct S<'a> {"
            for i in $(seq 0 $((n - 1))); do
                if ((i % 4 == 0)); then
                    echo "#[asn1(context_specific = \"$((i % 31))\", optional = \"true\")] f$i: Option<&'a [u8]>,"
                else
                    echo "f$i: u32,"
                fi
            done
            echo "}"
            ;;
        enumerated_*)
            echo "#[derive(tavrin_derive::Enumerated, Clone, Copy)] #[repr(u32)] pub enum E {"
            for i in $(seq 0 $((n - 1))); do echo "V$i = $i,"; done
            echo "}"
            ;;
        choice_*)
            echo "#[derive(tavrin_derive::Choice)] pub enum E<'a> {"
            for i in $(seq 0 $((n - 1))); do echo "#[asn1(context_specific = \"$((i % 31))\")] V$i(&'a [u8]),"; done
            echo "}"
            ;;
        attribute_*)
            printf '#[derive(tavrin_derive::Sequence)] pub struct S { #[asn1('
            for i in $(seq 0 $((n / 4 - 1))); do printf 'k%d = "1", ' "$i"; done
            echo ')] a: Option<u8> }'
            ;;
        nesting_*)
            # The compiler leaves a helper attribute's tokens to the derive.
            printf '#[derive(tavrin_derive::Sequence)] pub struct S { #[asn1(optional = "true")] a: Option<u8>, #[asn1('
            printf '%*s' "$n" '' | tr ' ' '('
            printf '%*s' "$n" '' | tr ' ' ')'
            echo ')] b: u8 }'
            ;;
        docnesting_*)
            # The compiler parses a `doc` attribute itself.
            printf '#[derive(tavrin_derive::Sequence)] pub struct S { #[asn1(optional = "true")] a: Option<u8>, #[doc(hidden'
            printf '%*s' "$n" '' | tr ' ' '('
            printf '%*s' "$n" '' | tr ' ' ')'
            echo ')] b: u8 }'
            ;;
    esac
}

cases=("$@")
((${#cases[@]})) || cases=(fields_1000 fields_2000 enumerated_10000 choice_1000 choice_2000 attribute_100000 nesting_5000
    nesting_100000 docnesting_1000 docnesting_3000)
for c in "${cases[@]}"; do
    dir="$work/$c"
    mkdir -p "$dir/src"
    rm -f "$dir/Cargo.lock" # made for one registry source; this run may use another
    cat >"$dir/Cargo.toml" <<TOML
[package]
name = "scale_$c"
version = "0.0.0"
edition = "2021"
[dependencies]
tavrin = { path = "$root/runtime" }
tavrin_derive = { path = "$root" }
[workspace]
TOML
    gen "$c" >"$dir/src/lib.rs"
    start=$(date +%s.%N)
    if timeout "${TAVRIN_SCALE_TIMEOUT:-300}" cargo check --offline -q --manifest-path "$dir/Cargo.toml" >"$dir/check.log" 2>&1; then
        outcome=ok
    else
        outcome="fails: $(grep -m1 -E '^error|overflow|panicked|SIGSEGV' "$dir/check.log" | cut -c1-100)"
        [ -s "$dir/check.log" ] || outcome="not done within ${TAVRIN_SCALE_TIMEOUT:-300} s"
    fi
    end=$(date +%s.%N)
    printf '%-18s %6.1f s  %s\n' "$c" "$(echo "$end - $start" | bc)" "$outcome"
done
