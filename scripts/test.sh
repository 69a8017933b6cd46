#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite:
#   1. an optimised build, every test (with the LV2 bundle's checks through
#      lv2ls, sord_validate, lv2info, lv2apply and jalv under a JACK dummy server,
#      and the VST 3 bundle's through Ardour 7's scanner and Lua session tool);
#   2. an ASan + UBSan build (halts on the first error), every test;
#   3. a ThreadSanitizer build, the tests labelled "stress";
#   4. the libFuzzer targets, 60 s each (QV_FUZZ_SECONDS), see scripts/fuzz.sh.
# QV_BUILDS="release asan tsan fuzz" selects the builds to run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

jobs=$(nproc)
builds=${QV_BUILDS:-"release asan tsan fuzz"}

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

configure_and_build() { # dir sanitizer
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$jobs" -- --no-print-directory >/dev/null
}

# The window tests need an X server: start a private Xvfb and stop it by its PID.
xvfb_pid=""
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT
if command -v Xvfb >/dev/null; then
  display=":$((100 + RANDOM % 800))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
fi

for b in $builds; do
  case "$b" in
    release) dir=build/release; san=""; select=() ;;
    asan)    dir=build/asan;    san=address; select=() ;;
    tsan)    dir=build/tsan;    san=thread; select=(-L stress) ;;
    fuzz)    echo "== fuzz"; scripts/fuzz.sh "${QV_FUZZ_SECONDS:-60}"; continue ;;
    *) echo "test.sh: unknown build '$b'" >&2; exit 2 ;;
  esac
  echo "== $b build"
  configure_and_build "$dir" "$san"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${select[@]}"
done
