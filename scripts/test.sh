#!/usr/bin/env bash
# Runs every test of the project: the C++ unit tests (plain and under ASan and
# UBSan), the crate's Rust tests, the runtime's tests, clippy, and the
# compile-fail UI tests. Installs missing system packages with apt-get.
#
#   bash scripts/test.sh
#
# Environment: JOBS (parallelism, default: all cores), TAVRIN_SKIP_SANITIZE=1
# (skip the sanitizer build), TAVRIN_FUZZ_SECONDS (per fuzz target, default
# 25), TAVRIN_SKIP_FUZZ=1, TAVRIN_UI_SOURCE=debian|crates-io (skip the probe
# that decides where trybuild comes from).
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
# trybuild comes from crates.io when it can be reached, else from Debian's
# vendored crates (librust-trybuild-dev), through a cargo home that exists for
# this run only; nothing about it is written into the project's cargo config.
section "UI tests (trybuild)"
ui_source="${TAVRIN_UI_SOURCE:-}"
if [ -z "$ui_source" ]; then
    # A plain TCP connection first: with no network it fails at once, where
    # cargo would retry for seconds. Behind a proxy only cargo can tell.
    if { [ -n "${HTTPS_PROXY:-${https_proxy:-}}" ] ||
        timeout 3 bash -c 'exec 3<>/dev/tcp/index.crates.io/443' 2>/dev/null; } &&
        timeout 10 cargo search --limit 1 trybuild >/dev/null 2>&1; then
        ui_source=crates-io
    else
        ui_source=debian
    fi
fi
echo "trybuild from: $ui_source"
ui_env=()
if [ "$ui_source" = debian ]; then
    registry=/usr/share/cargo/registry
    ls -d "$registry"/trybuild-1.* >/dev/null 2>&1 ||
        echo "warning: $registry has no trybuild (apt-get install librust-trybuild-dev)" >&2
    ui_home="$root/target/ui-cargo-home"
    mkdir -p "$ui_home"
    cat >"$ui_home/config.toml" <<EOF
[source.crates-io]
replace-with = "debian-vendored"

[source.debian-vendored]
directory = "$registry"
EOF
    # The lock file is made for this source; never reuse one made for another.
    rm -f tests/ui/Cargo.lock
    ui_env=(CARGO_HOME="$ui_home")
fi
step "UI tests" env -C tests/ui "${ui_env[@]}" CARGO_TARGET_DIR="$root/target/ui" cargo test

if ((${#failed[@]})); then
    section "FAILED after $((SECONDS - started)) s:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
section "All tests passed ($((SECONDS - started)) s)"
