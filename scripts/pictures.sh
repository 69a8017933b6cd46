#!/usr/bin/env bash
# Renders the pictures of the user guide into docs/: the editor offscreen in
# three states (fresh; a Bezier and a polyline segment with a tone playing,
# also at scale 2; bypassed) and a qvhost --plot of the meters over the demo
# signal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "${QV_JOBS:-4}" --target editor_pictures qvhost quorvala -- --no-print-directory >/dev/null
mkdir -p docs build/pictures
build/release/tests/plugin/editor_pictures docs
qvhost=build/release/host/qvhost
"$qvhost" --demo 30 build/pictures/demo.wav >/dev/null
"$qvhost" build/release/plugin/quorvala.so build/pictures/demo.wav build/pictures/out.wav --plot docs/qvhost-plot.png |
  grep plot
rm -f build/pictures/demo.wav build/pictures/out.wav
