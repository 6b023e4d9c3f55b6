#!/usr/bin/env bash
# The main job: builds tavrin_derive (which compiles its C++ core) and runs
# examples/version.rs, which decodes, re-encodes and rejects DER input.
#
#   bash scripts/main.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

command -v cargo >/dev/null || { echo "cargo not found: install a Rust toolchain (rustup)" >&2; exit 1; }
if ! command -v "${CXX:-c++}" >/dev/null && command -v apt-get >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends g++ >/dev/null
fi

echo "==== build tavrin_derive ===="
cargo build --offline --release
echo
echo "==== run examples/version.rs ===="
cargo run --offline --release --quiet --example version
