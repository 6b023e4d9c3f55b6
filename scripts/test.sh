#!/usr/bin/env bash
# Runs every test of the project: the C++ unit tests (plain and under ASan and
# UBSan), the crate's Rust tests, the runtime's tests, clippy, and the
# compile-fail UI tests. Installs missing system packages with apt-get.
#
#   bash scripts/test.sh
#
# Environment: JOBS (parallelism, default: all cores), TAVRIN_SKIP_SANITIZE=1
# (skip the sanitizer build), TAVRIN_FUZZ_SECONDS (per fuzz target, default
# 25), TAVRIN_SKIP_FUZZ=1, TAVRIN_CARGO_SOURCE=debian|crates-io (or its former
# name TAVRIN_UI_SOURCE: skip the probe that decides where registry crates,
# cc and trybuild, come from; see scripts/cargo-offline.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
started=$SECONDS

section() { printf '\n==== %s ====\n' "$*"; }
die() { printf '\nFAILED: %s\n' "$*" >&2; exit 1; }
# A failing step is recorded and the run goes on, so that one run shows every
# failure; the script exits non-zero at the end if any step failed.
failed=()
step() { # name, command...; sets step_ok
    local name="$1"
    shift
    step_ok=1
    "$@" || { printf '\nFAILED: %s\n' "$name" >&2; failed+=("$name"); step_ok=0; }
}

# --- System packages --------------------------------------------------------
section "System packages"
packages=(cmake g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev librust-trybuild-dev openssl
    python3-pyasn1 python3-pyasn1-modules)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    if command -v apt-get >/dev/null; then
        echo "installing: ${missing[*]}"
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "warning: no apt-get; missing packages: ${missing[*]}" >&2
    fi
else
    echo "all present: ${packages[*]}"
fi
command -v cargo >/dev/null || die "cargo not found: install a Rust toolchain (rustup)"
# Registry crates (cc, trybuild) from crates.io, or from Debian's vendored
# crates (librust-cc-dev installed if missing) through a cargo home for this
# run only.
source scripts/cargo-offline.sh
echo "registry crates from: $TAVRIN_CARGO_SOURCE"

# --- C++ unit tests ---------------------------------------------------------
cmake_tests() { # build-dir, extra cmake args...
    local dir="$1"
    shift
    if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        step "cmake configure ($dir)" false
        return
    fi
    step "cmake build ($dir)" cmake --build "$dir" -j "$jobs"
    if ((step_ok)); then
        step "ctest ($dir)" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

mkdir -p target/cmake
section "C++ unit tests"
cmake_tests target/cmake/plain

if [ "${TAVRIN_SKIP_SANITIZE:-0}" != 1 ]; then
    section "C++ unit tests under AddressSanitizer + UBSan"
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        cmake_tests target/cmake/asan -DTAVRIN_SANITIZE=ON
fi

# --- Fuzzing ----------------------------------------------------------------
# Short runs of every fuzz target (scripts/fuzz.sh): the core and the runtime
# must never crash, and the core's output must keep its properties. Each
# target's output goes to target/fuzz/<target>.log; one line per target here.
# Needs clang with libFuzzer (Debian: clang, libclang-rt-dev); skipped without.
if [ "${TAVRIN_SKIP_FUZZ:-0}" != 1 ]; then
    section "Fuzzing (${TAVRIN_FUZZ_SECONDS:-25} s per target)"
    step "fuzz" env JOBS="$jobs" bash scripts/fuzz.sh "${TAVRIN_FUZZ_SECONDS:-25}"
fi

# --- Rust -------------------------------------------------------------------
section "cargo test (tavrin_derive)"
# The interop tests must not skip here: their packages are installed above.
step "cargo test (tavrin_derive)" env TAVRIN_REQUIRE_PYASN1=1 cargo test --offline

# The core built by the other compiler (the tests above use c++, g++ on
# Debian): the derives run from it, and CXX reached the compiler. A missing
# compiler gives the install hint.
section "cargo build with clang++"
cxx_check() {
    local log="$root/target/clang.log"
    if env CXX=tavrin-no-such-compiler CARGO_TARGET_DIR="$root/target/clang" \
        cargo build --offline -q --lib >"$log" 2>&1 ||
        ! grep -q 'needs a C++17 compiler: install g++.*(`tavrin-no-such-compiler` was not found)' "$log"; then
        cat "$log"
        echo "no install hint for a missing compiler"
        return 1
    fi
    env CXX=clang++ CARGO_TARGET_DIR="$root/target/clang" cargo test --offline -q --test sequence &&
        grep -q '"clang++"' "$root"/target/clang/debug/build/tavrin_derive-*/output
}
step "cargo build with clang++" cxx_check

# Both crates as published: packaged, then built from the package alone.
section "cargo package"
step "cargo package (tavrin_derive)" env CARGO_TARGET_DIR="$root/target/package" \
    cargo package --offline -q --allow-dirty
step "cargo package (runtime)" env CARGO_TARGET_DIR="$root/target/package" \
    cargo package --offline -q --allow-dirty --manifest-path runtime/Cargo.toml

if [ -f runtime/Cargo.toml ]; then
    section "cargo test (runtime)"
    step "cargo test (runtime)" cargo test --offline --manifest-path runtime/Cargo.toml
fi

# Items as users write them, round-tripped through DER.
section "cargo test (a user crate)"
step "cargo test (a user crate)" env CARGO_TARGET_DIR="$root/target/user" \
    cargo test --offline --manifest-path tests/user_crate/Cargo.toml
# tavrin-expand against the compiler: the same errors, and the same tokens
# as the derives give inside rustc (needs rustc; skipped without it).
if [ -x target/cmake/plain/tavrin-expand ]; then
    section "tavrin-expand agrees with rustc"
    step "tavrin-expand agrees with rustc" bash tests/expand/agree.sh target/cmake/plain/tavrin-expand
fi

section "cargo doc"
step "cargo doc (tavrin_derive)" env RUSTDOCFLAGS="-D warnings" cargo doc --offline --no-deps -q
if [ -f runtime/Cargo.toml ]; then
    step "cargo doc (runtime)" env RUSTDOCFLAGS="-D warnings" \
        cargo doc --offline --no-deps -q --manifest-path runtime/Cargo.toml
fi

section "cargo clippy"
if cargo clippy --version >/dev/null 2>&1; then
    step "cargo clippy (tavrin_derive)" cargo clippy --offline --all-targets -- -D warnings
    if [ -f runtime/Cargo.toml ]; then
        step "cargo clippy (runtime)" \
            cargo clippy --offline --manifest-path runtime/Cargo.toml --all-targets -- -D warnings
    fi
    # Generated code in a strict user crate: no warning, no clippy lint.
    step "cargo clippy (a strict user crate)" env CARGO_TARGET_DIR="$root/target/lint" \
        cargo clippy --offline --manifest-path tests/lint_crate/Cargo.toml --all-targets -- -D warnings
    # Generated code under clippy's pedantic group, as a user may enable it.
    step "cargo clippy (a pedantic user crate)" env CARGO_TARGET_DIR="$root/target/user" \
        cargo clippy --offline --manifest-path tests/user_crate/Cargo.toml --all-targets -- -D warnings -W clippy::pedantic
else
    echo "clippy not installed: skipped; building the strict user crate instead"
    step "cargo build (a strict user crate)" env CARGO_TARGET_DIR="$root/target/lint" \
        cargo build --offline --manifest-path tests/lint_crate/Cargo.toml
fi

# --- Compile-fail UI tests --------------------------------------------------
# trybuild from the registry crates chosen above.
section "UI tests (trybuild)"
step "UI tests" env -C tests/ui CARGO_TARGET_DIR="$root/target/ui" cargo test

if ((${#failed[@]})); then
    section "FAILED after $((SECONDS - started)) s:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
section "All tests passed ($((SECONDS - started)) s)"
