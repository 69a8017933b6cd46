#!/usr/bin/env bash
# Side by side on the same 60 s stereo file: quorvala.so against LSP's stereo
# compressor (Debian's lsp-plugins-vst), each run through qvhost, reporting
# the CPU seconds spent in processReplacing and the ratio.
#   bench/plugin/versus_lsp.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
lsp=/usr/lib/vst/lsp-plugins/compressor-stereo.so
qvhost="$build/host/qvhost"
ours="$build/plugin/quorvala.so"
for f in "$qvhost" "$ours" "$lsp"; do
  [ -e "$f" ] || { echo "versus_lsp: missing $f (build first; lsp-plugins-vst from scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$qvhost" --demo 60 "$work/in.wav" >/dev/null

cpu_seconds() { # plug-in -> CPU seconds in processReplacing
  "$qvhost" "$1" "$work/in.wav" "$work/out.wav" |
    awk '/processing/ { printf "%.3f", $2 / 1000 }'
}
theirs_s=$(cpu_seconds "$lsp")
ours_s=$(cpu_seconds "$ours")
echo "60 s stereo at 48000 Hz, blocks of 512, CPU seconds in processReplacing:"
echo "  quorvala.so              $ours_s s"
echo "  LSP compressor-stereo    $theirs_s s"
awk -v a="$ours_s" -v b="$theirs_s" 'BEGIN { printf "  ratio ours / theirs      %.2f\n", a / b }'
