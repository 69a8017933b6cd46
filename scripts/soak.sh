#!/usr/bin/env bash
# Soak run: qvhost plays MINUTES (default 60) of generated stereo 48 kHz audio
# through quorvala.so with a block size that changes every block (1 to 4096)
# and a random parameter change every one to eight blocks (--vary), then
# reports the time taken, the peak memory and the meters' ranges. Not a CI
# test: compare the peak memory of a short and a long run (it must not grow).
#   scripts/soak.sh [MINUTES] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
seed=${2:-1}
case "$minutes$seed" in ''|*[!0-9]*) echo "usage: scripts/soak.sh [MINUTES] [SEED]" >&2; exit 2 ;; esac
[ -x /usr/bin/time ] || { echo "soak.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

scripts/setup.sh --test
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "${QV_JOBS:-4}" --target qvhost quorvala -- --no-print-directory >/dev/null
dir=build/soak
mkdir -p "$dir"
qvhost=build/release/host/qvhost
trap 'rm -f "$dir/in.wav" "$dir/out.wav"' EXIT

"$qvhost" --demo $((minutes * 60)) "$dir/in.wav" >/dev/null
/usr/bin/time -v -o "$dir/time-$minutes.txt" "$qvhost" build/release/plugin/quorvala.so "$dir/in.wav" "$dir/out.wav" \
  --block 4096 --vary "$seed" --meters "$dir/meters-$minutes.csv" --plot "$dir/soak-$minutes.png" | tee "$dir/summary-$minutes.txt"
grep -E 'Elapsed|Maximum resident' "$dir/time-$minutes.txt"
if grep -qiE 'nan|inf[^o]' "$dir/summary-$minutes.txt" || cut -d, -f4 "$dir/meters-$minutes.csv" | grep -qiE 'nan|inf'; then
  echo "soak.sh: a meter or parameter was not finite" >&2
  exit 1
fi
echo "soak.sh: $minutes minutes, meters finite; plot in $dir/soak-$minutes.png"
