#!/usr/bin/env bash
# Installs what is missing, builds the optimised build, installs the plug-in
# where Linux VST hosts look for it, and runs it through qvhost over IN.wav
# (or over a demo signal when no file is given), printing what qvhost reports.
#   scripts/run.sh [--prefix DIR] [IN.wav]
# The plug-in goes to --prefix DIR, else $QV_VST_DIR, else ~/.vst; its LV2
# bundle to $QV_LV2_DIR, else ~/.lv2; its VST 3 bundle to $QV_VST3_DIR, else
# ~/.vst3; its CLAP module to $QV_CLAP_DIR, else ~/.clap.
set -euo pipefail

# The plug-in this script builds, installs and runs: its target and its file in the build.
plugin_target=quorvala
plugin_file=plugin/quorvala.so
lv2_target=quorvala_lv2
lv2_bundle=plugin/quorvala.lv2
vst3_target=quorvala_vst3
vst3_bundle=plugin/quorvala.vst3
clap_target=quorvala_clap
clap_file=plugin/quorvala.clap

usage() { echo "usage: scripts/run.sh [--prefix DIR] [IN.wav]" >&2; }

vst_dir=${QV_VST_DIR:-$HOME/.vst}
lv2_dir=${QV_LV2_DIR:-$HOME/.lv2}
vst3_dir=${QV_VST3_DIR:-$HOME/.vst3}
clap_dir=${QV_CLAP_DIR:-$HOME/.clap}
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
mkdir -p "$vst_dir" "$lv2_dir" "$vst3_dir" "$clap_dir"
vst_dir=$(realpath "$vst_dir")
lv2_dir=$(realpath "$lv2_dir")
vst3_dir=$(realpath "$vst3_dir")
clap_dir=$(realpath "$clap_dir")

cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvhost "$plugin_target" "$lv2_target" "$vst3_target" "$clap_target" \
  -- --no-print-directory >/dev/null

plugin="$vst_dir/$(basename "$plugin_file")"
install -m 0644 "$build/$plugin_file" "$plugin"
echo "installed $plugin"

# The bundle is replaced whole: no file of an older build stays beside the new ones.
bundle="$lv2_dir/$(basename "$lv2_bundle")"
rm -rf "$bundle"
install -d "$bundle"
install -m 0644 "$build/$lv2_bundle"/manifest.ttl "$build/$lv2_bundle"/quorvala.ttl "$build/$lv2_bundle"/quorvala.so "$bundle"
echo "installed $bundle"

vst3="$vst3_dir/$(basename "$vst3_bundle")"
rm -rf "$vst3"
install -d "$vst3/Contents/x86_64-linux"
install -m 0644 "$build/$vst3_bundle/Contents/x86_64-linux/quorvala.so" "$vst3/Contents/x86_64-linux/"
echo "installed $vst3"

clap="$clap_dir/$(basename "$clap_file")"
install -m 0644 "$build/$clap_file" "$clap"
echo "installed $clap"

# A copy of the package or of cmake --install where hosts look too: hosts then see both.
for system in /usr/lib /usr/local/lib; do
  for copy in "$system/vst/$(basename "$plugin_file")" "$system/lv2/$(basename "$lv2_bundle")" \
      "$system/vst3/$(basename "$vst3_bundle")" "$system/clap/$(basename "$clap_file")"; do
    if [ -e "$copy" ] && [ "$(realpath "$copy")" != "$plugin" ] && [ "$(realpath "$copy")" != "$bundle" ] &&
       [ "$(realpath "$copy")" != "$vst3" ] && [ "$(realpath "$copy")" != "$clap" ]; then
      echo "run.sh: note: $copy is installed too; hosts see both copies (README: Uninstalling)"
    fi
  done
done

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
