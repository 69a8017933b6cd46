#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite:
#   1. an optimised build, every test (with the LV2 bundle's checks through
#      lv2ls, sord_validate, lv2info, lv2apply and jalv under a JACK dummy server,
#      and the VST 3 bundle's through Ardour 7's scanner and Lua session tool);
#   2. an ASan + UBSan build (halts on the first error), every test;
#   3. a ThreadSanitizer build, the tests labelled "stress";
#   4. the libFuzzer targets, 60 s each (QV_FUZZ_SECONDS), see scripts/fuzz.sh.
# QV_BUILDS="release asan tsan fuzz" selects the builds to run. Every stage
# runs; then each failure is listed and the exit code is 1. A test that could
# not run here (a host not installed) shows as skipped in CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

jobs=$(nproc)
builds=${QV_BUILDS:-"release asan tsan fuzz"}

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

configure_and_build() { # dir sanitizer
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE="$2" >/dev/null &&
    cmake --build "$1" -j "$jobs" -- --no-print-directory >/dev/null
}

# The window tests need an X server: a private Xvfb, stopped by its PID, up
# (its socket there) before any test runs; a display number another server
# holds makes it exit, and the next number is tried.
xvfb_pid=""
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT
failures=()
if command -v Xvfb >/dev/null; then
  for try in 1 2 3; do
    number=$((100 + RANDOM % 800))
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -S "/tmp/.X11-unix/X$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$number" ]; then
      export DISPLAY=":$number"
      break
    fi
    stop_xvfb
    xvfb_pid=""
  done
  if [ -z "$xvfb_pid" ]; then
    echo "test.sh: Xvfb did not start; the window tests skip" >&2
    failures+=("Xvfb")
    unset DISPLAY
  fi
fi

# Every stage runs, whatever an earlier one gave; the failures are listed at the end.
for b in $builds; do
  case "$b" in
    release) dir=build/release; san=""; select=() ;;
    asan)    dir=build/asan;    san=address; select=() ;;
    tsan)    dir=build/tsan;    san=thread; select=(-L stress) ;;
    fuzz)    echo "== fuzz"; scripts/fuzz.sh "${QV_FUZZ_SECONDS:-60}" || failures+=("fuzz"); continue ;;
    *) echo "test.sh: unknown build '$b'" >&2; exit 2 ;;
  esac
  echo "== $b build"
  if ! configure_and_build "$dir" "$san"; then
    failures+=("$b build")
    continue
  fi
  if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${select[@]}"; then
    failed_tests=$(sed 's/^[0-9]*://' "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')
    failures+=("$b tests: ${failed_tests:-see above}")
  fi
done

if [ ${#failures[@]} -gt 0 ]; then
  echo "test.sh: ${#failures[@]} stage(s) failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "test.sh: every stage passed ($builds)"
