#!/usr/bin/env bash
# Builds the program and starts it on a program folder of its own, with
# channel 1 on a simulated line adapter and telex network: no hardware is
# needed. Station 3456 calls in with a telegram (in within about 20 s), a
# queued telegram goes out to station 2345 (done about 70 s after the start),
# and a second one meets the busy station 4567.
#
#   KORVANE_JOBS=<n>          parallel jobs of the build (default: every core)
#   KORVANE_COM<n>=<target>   what COMn leads to: a device path (/dev/ttyUSB0),
#                             or sim:<scenario>; COM1 defaults to the demo's
#                             simulated network (demo/demo.scenario)
#   KORVANE_PROGRAM_DIR=<dir> the program folder (default build/release/program,
#                             laid out afresh on every start); a folder given
#                             here is laid out only when it has no KORVANE2.PRO
#
# While the program already runs, no folder is touched: the running program
# brings its window forward (scripts/start.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS="${KORVANE_JOBS:-$(nproc)}"
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF
cmake --build "$BUILD" -j "$JOBS"

exec bash scripts/start.sh "$BUILD" "$@"
