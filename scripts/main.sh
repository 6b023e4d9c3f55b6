#!/usr/bin/env bash
# The main job: builds tavrin_derive (which compiles its C++ core) and runs
# examples/read_pkix.rs, which reads X.509 certificates, CRLs, PKCS#10
# requests and PKCS#8 private keys, and the files kept beside them (CMS and
# PKCS#7 messages and bundles, PKCS#12 files, encrypted keys, OCSP requests
# and responses, time-stamp requests, replies and tokens), with types written
# with the four derives, decodes every part that has a type, and checks that
# each object re-encodes byte for byte. One row per object, then a summary line; the exit status is
# non-zero when any object failed.
#
#   bash scripts/main.sh                  # the system trust store
#   bash scripts/main.sh FILE|FOLDER...   # your own files (PEM or DER)
set -euo pipefail
started_in="$PWD"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

command -v cargo >/dev/null || { echo "cargo not found: install a Rust toolchain (rustup)" >&2; exit 1; }
if ! command -v "${CXX:-c++}" >/dev/null && command -v apt-get >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends g++ >/dev/null
fi

# The build script's one dependency (cc) from crates.io, or from Debian's
# vendored crates when crates.io is out of reach.
source scripts/cargo-offline.sh

echo "==== build tavrin_derive and examples/read_pkix.rs ===="
cargo build --offline --release --example read_pkix
echo
echo "==== examples/read_pkix.rs ===="
# Run where the script was started, so that paths are read (and shown) as given.
cd "$started_in"
exec cargo run --offline --release --quiet --manifest-path "$root/Cargo.toml" --example read_pkix -- "$@"
