#!/usr/bin/env bash
# Installs what is missing, builds the optimised build, installs the plug-in
# where Linux VST hosts look for it, and runs it through qvhost over IN.wav
# (or over a demo signal when no file is given), printing what qvhost reports.
#   scripts/run.sh [--prefix DIR] [IN.wav]
# The plug-in goes to --prefix DIR, else $QV_VST_DIR, else ~/.vst.
set -euo pipefail

# The plug-in this script builds, installs and runs: its target and its file in the build.
plugin_target=quorvala
plugin_file=plugin/quorvala.so

usage() { echo "usage: scripts/run.sh [--prefix DIR] [IN.wav]" >&2; }

vst_dir=${QV_VST_DIR:-$HOME/.vst}
input=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix)
      [ $# -ge 2 ] || { echo "run.sh: --prefix needs a folder" >&2; usage; exit 2; }
      vst_dir=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "run.sh: unknown option '$1'" >&2; usage; exit 2 ;;
    *)
      [ -z "$input" ] || { echo "run.sh: give one input file" >&2; usage; exit 2; }
      input=$1; shift ;;
  esac
done
if [ -n "$input" ]; then
  [ -f "$input" ] || { echo "run.sh: no such file: $input" >&2; exit 1; }
  input=$(realpath "$input")
fi
mkdir -p "$vst_dir"
vst_dir=$(realpath "$vst_dir")

cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvhost "$plugin_target" -- --no-print-directory >/dev/null

plugin="$vst_dir/$(basename "$plugin_file")"
install -m 0644 "$build/$plugin_file" "$plugin"
echo "installed $plugin"

qvhost="$build/host/qvhost"
work=build/run
mkdir -p "$work"
if [ -z "$input" ]; then
  input="$work/demo.wav"
  "$qvhost" --demo 6 "$input"
fi
echo
"$qvhost" "$plugin" --info
echo
"$qvhost" "$plugin" "$input" "$work/out.wav" --meters "$work/meters.csv"
