#!/usr/bin/env bash
# Measures what each C++ source of the core adds to the cost of a bundle in
# build.rs, and prints the table `MEASURED` of build.rs: per source, the
# instructions g++ spends on it beyond the headers that every bundle parses
# anyway (in tens of millions), and its size in bytes. Rerun it when sources
# are added or change much, and paste its output into build.rs.
#
#   bash bench/source_costs.sh
#
# Needs perf (Debian: linux-perf); counts instructions, so the machine's
# load does not matter.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/src"
command -v perf >/dev/null || { echo "needs perf (apt-get install linux-perf)" >&2; exit 1; }
cxx="${CXX:-c++}"
# The flags build.rs gives g++ (through cc, for a release build).
flags=(-Og -ffunction-sections -fdata-sections -fPIC -m64 -std=c++17 -fvisibility=hidden -I "$src")
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

instructions() { # source file -> instructions to compile it
    perf stat -x, -e instructions:u "$cxx" "${flags[@]}" -c "$1" -o "$tmp/out.o" 2>&1 >/dev/null |
        awk -F, '/instructions/ { print $1 }'
}

# What every bundle parses once: the headers that nearly every source uses.
printf '#include "syntax/token.hpp"\n#include "syntax/error.hpp"\n#include "syntax/quote.hpp"\n#include <optional>\n' \
    >"$tmp/base.cpp"
base=$(instructions "$tmp/base.cpp")

cd "$src"
rows=()
while IFS= read -r s; do
    n=$(instructions "$s")
    units=$(((n - base) / 10000000))
    ((units > 0)) || units=1
    rows+=("    (\"$s\", $units, $(wc -c <"$s")),")
done < <(find . -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort)
echo "const MEASURED: [(&str, usize, usize); ${#rows[@]}] = ["
printf '%s\n' "${rows[@]}"
echo "];"
