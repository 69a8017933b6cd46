#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libfontconfig-dev libx11-dev libsndfile1-dev fonts-liberation
  libebur128-dev
  clang libclang-rt-dev
  xvfb xdotool x11-utils time
  dpkg-dev file lintian man-db
  lsp-plugins-vst
  lv2-dev lilv-utils sordi jalv jackd2
  gstreamer1.0-tools gstreamer1.0-plugins-bad
  ardour
  qtractor
)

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
