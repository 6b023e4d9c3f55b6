#!/usr/bin/env bash
# The main job: builds tavrin_derive (which compiles its C++ core) and runs
# examples/certificate.rs, which reads X.509 certificates with derived types
# and checks that they re-encode byte for byte: the one kept in the runtime's
# test data, and one that openssl writes now, if openssl is installed.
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
echo "==== examples/certificate.rs: the kept certificate ===="
cargo run --offline --release --quiet --example certificate
if command -v openssl >/dev/null; then
    echo
    echo "==== examples/certificate.rs: a certificate openssl writes now ===="
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/key.pem" -subj /CN=tavrin-example \
        -days 30 -outform DER -out "$tmp/cert.der" 2>/dev/null
    cargo run --offline --release --quiet --example certificate -- "$tmp/cert.der"
fi
