# Sourced (not run) by every script that builds the crate: decides where
# registry crates come from for this run. The crate's one build dependency
# (cc) and the test tools (trybuild) come from crates.io when it can be
# reached, else from Debian's vendored crates in /usr/share/cargo/registry
# (librust-cc-dev, installed if missing) through a cargo home that exists for
# this run only. Nothing is written into the project's or the user's cargo
# config, so that users' builds keep to crates.io.
#
#   source scripts/cargo-offline.sh    # probes crates.io
#
# TAVRIN_CARGO_SOURCE=debian|crates-io skips the probe (TAVRIN_UI_SOURCE, its
# former name, is read too); it is exported with the choice, so that scripts
# started from one that sourced this file take the same source.
# The committed Cargo.lock pins the versions Debian ships, whose checksums
# are those of crates.io, so that one lock serves both sources.

cargo_offline_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cargo_offline_registry=/usr/share/cargo/registry

cargo_offline_probe() { # -> crates-io|debian
    # A plain TCP connection first: with no network it fails at once, where
    # cargo would retry for seconds. Behind a proxy only cargo can tell.
    if { [ -n "${HTTPS_PROXY:-${https_proxy:-}}" ] ||
        timeout 3 bash -c 'exec 3<>/dev/tcp/index.crates.io/443' 2>/dev/null; } &&
        timeout 10 cargo search --limit 1 cc >/dev/null 2>&1 &&
        # The builds run with --offline: what they need is fetched now.
        timeout 120 cargo fetch -q --manifest-path "$cargo_offline_root/Cargo.toml" >/dev/null 2>&1; then
        echo crates-io
    else
        echo debian
    fi
}

TAVRIN_CARGO_SOURCE="${TAVRIN_CARGO_SOURCE:-${TAVRIN_UI_SOURCE:-}}"
[ -n "$TAVRIN_CARGO_SOURCE" ] || TAVRIN_CARGO_SOURCE="$(cargo_offline_probe)"
export TAVRIN_CARGO_SOURCE

if [ "$TAVRIN_CARGO_SOURCE" = debian ]; then
    if ! ls -d "$cargo_offline_registry"/cc-1.* >/dev/null 2>&1 && command -v apt-get >/dev/null; then
        cargo_offline_sudo=""
        [ "$(id -u)" -eq 0 ] || cargo_offline_sudo="sudo"
        $cargo_offline_sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $cargo_offline_sudo apt-get install -y -qq --no-install-recommends \
            librust-cc-dev >/dev/null
    fi
    ls -d "$cargo_offline_registry"/cc-1.* >/dev/null 2>&1 ||
        echo "warning: $cargo_offline_registry has no cc (apt-get install librust-cc-dev)" >&2
    export CARGO_HOME="$cargo_offline_root/target/cargo-home"
    mkdir -p "$CARGO_HOME"
    cat >"$CARGO_HOME/config.toml" <<EOF
[source.crates-io]
replace-with = "debian-vendored"

[source.debian-vendored]
directory = "$cargo_offline_registry"
EOF
    # Toolchains of rustup stay where they are; only the registry moves.
    export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}"
    # The lock files that git ignores are made per run; one made for
    # crates.io may name versions that Debian does not have.
    for cargo_offline_lock in "$cargo_offline_root"/{tests,bench}/*/Cargo.lock \
        "$cargo_offline_root"/{tests,bench}/*/*/Cargo.lock; do
        if [ -f "$cargo_offline_lock" ] && git -C "$cargo_offline_root" check-ignore -q "$cargo_offline_lock" 2>/dev/null; then
            rm -f "$cargo_offline_lock"
        fi
    done
fi
