#!/usr/bin/env bash
# Builds the program and starts it on a program folder of its own, with
# channel 1 on a simulated line adapter and telex network: no hardware is
# needed. Station 3456 calls in with a telegram (in within about 20 s), a
# queued telegram goes out to station 2345 (done about 70 s after the start),
# and a second one meets the busy station 4567.
#
#   KORVANE_JOBS=<n>          parallel jobs of the build (default: every core)
#   KORVANE_COM<n>=<target>   what COMn leads to: a device path (/dev/ttyUSB0),
#                             or sim:<scenario>; default /dev/ttyS<n-1>, and
#                             in the demonstration's folder COM1 the demo's
#                             simulated network (demo/demo.scenario)
#   KORVANE_PROGRAM_DIR=<dir> the operator's own program folder (default: the
#                             demonstration's, build/release/program, laid
#                             out afresh on every start); laid out, without
#                             the demonstration's telegrams, only when it has
#                             no KORVANE2.PRO; a relative one is taken from
#                             the folder the command was typed in
#
# While the program already runs, no folder is touched: the running program
# brings its window forward (scripts/start.sh).
set -euo pipefail
# The folder is named from where the command was typed, before the build
# moves to the checkout.
if [[ -n "${KORVANE_PROGRAM_DIR:-}" ]]; then
    KORVANE_PROGRAM_DIR="$(realpath -m -- "$KORVANE_PROGRAM_DIR")"
    export KORVANE_PROGRAM_DIR
fi
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS="${KORVANE_JOBS:-$(nproc)}"
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF
cmake --build "$BUILD" -j "$JOBS"

exec bash scripts/start.sh "$BUILD" "$@"
