#!/usr/bin/env bash
# Installs what is missing, builds only what ships (no tests, no benchmarks)
# in build/package and makes the Debian package there:
#   scripts/package.sh     ->  build/package/quorvala_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package

build=build/package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= -DQV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" -- --no-print-directory >/dev/null
# cpack talks on standard error even when all goes well: shown only on failure.
if ! log=$(cd "$build" && cpack -G DEB -B "$PWD" 2>&1); then
  echo "$log" >&2
  exit 1
fi
ls "$build"/quorvala_*.deb
