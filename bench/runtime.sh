#!/usr/bin/env bash
# Runtime speed: the trust store's certificates decoded and encoded through
# derived types, next to the peer (Debian's asn1 0.12.2 with asn1_derive) and
# a loop that only walks the TLV headers. Prints ns per certificate and, in
# its last lines, the ratios (taken in one run: absolute times are noise).
#
#   bash bench/runtime.sh [bundle.pem]
#
# Environment: BENCH_ROUNDS (default 51), BENCH_PASSES (default 4).
# The peer comes from /usr/share/cargo/registry (installed with apt-get if
# missing) through a cargo home that exists for this run only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
packages=(librust-asn1-dev librust-asn1-derive-dev ca-certificates)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
work="$root/target/bench-runtime"
mkdir -p "$work"
# The peer (and cc, for the derive's build script) from Debian.
export TAVRIN_CARGO_SOURCE=debian
source "$root/scripts/cargo-offline.sh"
# The lock file belongs to this source and this run.
rm -f "$root/bench/runtime/Cargo.lock"
CARGO_TARGET_DIR="$work/target" \
    cargo build --offline --release -q -j "${JOBS:-4}" --manifest-path "$root/bench/runtime/Cargo.toml"
rm -f "$root/bench/runtime/Cargo.lock"
"$work/target/release/runtime-bench" "$@"
