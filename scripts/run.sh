#!/usr/bin/env bash
# Installs what building and running need, builds the optimised build,
# installs the plug-in's four faces where hosts look for them and qvhost
# where the shell does (scripts/install-user.sh), and runs the plug-in
# through qvhost over IN.wav (or over a demo signal when no file is given),
# printing what qvhost reports.
#   scripts/run.sh [--prefix DIR] [IN.wav]
# The VST 2.4 plug-in goes to --prefix DIR, else $QV_VST_DIR, else ~/.vst;
# the LV2 bundle to $QV_LV2_DIR, else ~/.lv2; the VST 3 bundle to
# $QV_VST3_DIR, else ~/.vst3; the CLAP module to $QV_CLAP_DIR, else ~/.clap;
# qvhost to $QV_BIN_DIR, else ~/.local/bin.
set -euo pipefail

usage() { echo "usage: scripts/run.sh [--prefix DIR] [IN.wav]" >&2; }

vst_dir=${QV_VST_DIR:-$HOME/.vst}
lv2_dir=${QV_LV2_DIR:-$HOME/.lv2}
vst3_dir=${QV_VST3_DIR:-$HOME/.vst3}
clap_dir=${QV_CLAP_DIR:-$HOME/.clap}
bin_dir=${QV_BIN_DIR:-$HOME/.local/bin}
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
mkdir -p "$vst_dir" "$lv2_dir" "$vst3_dir" "$clap_dir" "$bin_dir"
export QV_VST_DIR=$(realpath "$vst_dir") QV_LV2_DIR=$(realpath "$lv2_dir") QV_VST3_DIR=$(realpath "$vst3_dir")
export QV_CLAP_DIR=$(realpath "$clap_dir") QV_BIN_DIR=$(realpath "$bin_dir")

cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvhost quorvala quorvala_lv2 quorvala_vst3 quorvala_clap \
  -- --no-print-directory >/dev/null
scripts/install-user.sh "$build"
plugin="$QV_VST_DIR/quorvala.so"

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
