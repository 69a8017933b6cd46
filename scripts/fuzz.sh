#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for
# SECONDS (default 60) from its committed seed corpus in tests/fuzz/corpus.
# Fails on the first finding; the reproducer lands in build/fuzz/findings.
# QV_FUZZ_SEED picks libFuzzer's mutation seed (default 1; 0 = random).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Every folder tests/fuzz/corpus/NAME is the seed corpus of target NAME_fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in tests/fuzz/corpus/*/; do targets+=("$(basename "$d")_fuzz"); done
fi
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac

dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=fuzzer \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "${QV_JOBS:-$(nproc)}" --target "${targets[@]}" -- --no-print-directory >/dev/null

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0"
# A fixed mutation seed keeps a CI run repeatable; QV_FUZZ_SEED=0 draws a new one.
fuzz_seed=${QV_FUZZ_SEED:-1}
mkdir -p "$dir/findings"
for t in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/${t%_fuzz}"
  work="$dir/corpus/$t" # grows during the run; the committed seeds stay as they are
  mkdir -p "$work"
  echo "== $t for ${seconds} s"
  # A unit may rightly take tens of seconds under the sanitizers (blocks of
  # 8192 frames at the true-peak meter's highest oversampling, for host
  # rates near 1 kHz): only a unit past two minutes counts as a hang.
  if ! "$dir/tests/fuzz/$t" -max_total_time="$seconds" -seed="$fuzz_seed" -timeout=120 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" "$work" "$seeds" 2>"$dir/$t.log"; then
    tail -n 60 "$dir/$t.log" >&2
    echo "fuzz.sh: $t found a fault; reproducer in $dir/findings" >&2
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE' "$dir/$t.log" || true
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
