#!/usr/bin/env bash
# Installs the Debian packages the project needs, whatever of them is missing:
#   scripts/setup.sh            what building and running need (the main job)
#   scripts/setup.sh --package  that, and what making the Debian package needs
#   scripts/setup.sh --test     all of it, and the test hosts and tools
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

# The compiler and the libraries the plug-in and qvhost link; GoogleTest and
# Google Benchmark because the build tree configures the tests beside them.
build=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libfontconfig-dev libx11-dev libsndfile1-dev fonts-liberation
  libebur128-dev lv2-dev
)
package=(dpkg-dev file)
# The hosts and checkers the tests drive, the fuzzers' compiler, the window
# tests' X server and robot.
test=(
  clang libclang-rt-dev
  xvfb xdotool x11-utils time
  lintian man-db gdb
  lsp-plugins-vst
  lilv-utils sordi jalv jackd2
  gstreamer1.0-tools gstreamer1.0-plugins-bad
  ardour
  qtractor
)

packages=("${build[@]}")
case "${1:-}" in
  "") ;;
  --package) packages+=("${package[@]}") ;;
  --test) packages+=("${package[@]}" "${test[@]}") ;;
  *) echo "usage: scripts/setup.sh [--package | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
