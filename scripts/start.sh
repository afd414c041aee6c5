#!/usr/bin/env bash
# Starts a built program on its program folder: the second half of
# scripts/run.sh, after the build.
#
#   bash scripts/start.sh <build folder> [program arguments...]
#
# The folder is <build folder>/program, laid out afresh on every start, or
# KORVANE_PROGRAM_DIR, laid out only when it has no KORVANE2.PRO. While the
# program already runs for this user, no file is touched: the running
# program is asked to bring its window forward, and this start ends.
set -euo pipefail
BUILD="$(realpath "$1")"
shift
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# The running program holds its lock file for its whole life, in the
# user's runtime folder (XDG_RUNTIME_DIR when it is an absolute path to a
# folder, else /tmp); the lock's first line is the holder's process id.
runtime=/tmp
if [[ "${XDG_RUNTIME_DIR:-}" == /* && -d "${XDG_RUNTIME_DIR}" ]]; then
    runtime="${XDG_RUNTIME_DIR%/}"
fi
lock="$runtime/korvane2-$(id -u).lock"
if [[ -r "$lock" ]]; then
    pid="$(head -n 1 "$lock" 2>/dev/null || true)"
    if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null \
            && [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == korvane2* ]]; then
        echo "Korvane 2 is already running (process $pid): its folder is left as it is, and its window is brought forward." >&2
        exec "$BUILD/ui/korvane2" "$@"
    fi
fi

if [[ -n "${KORVANE_PROGRAM_DIR:-}" ]]; then
    FOLDER="$(realpath -m "$KORVANE_PROGRAM_DIR")"
    [[ -e "$FOLDER/KORVANE2.PRO" ]] || LAYOUT=1
else
    FOLDER="$BUILD/program"
    rm -rf "$FOLDER"
    LAYOUT=1
fi
mkdir -p "$FOLDER/KorvaneDB"
# The program finds its folder from where its file lies.
cp "$BUILD/ui/korvane2" "$FOLDER/korvane2"
[[ -e "$FOLDER/KorvaneDB/COUNTRY.DB" ]] || cp "$BUILD/directories/tools/COUNTRY.DB" "$FOLDER/KorvaneDB/COUNTRY.DB"
if [[ "${LAYOUT:-0}" == 1 ]]; then
    "$BUILD/demo/korvane2-demo-folder" "$FOLDER"
fi

export KORVANE_COM1="${KORVANE_COM1:-sim:$ROOT/demo/demo.scenario}"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: running without windows (QT_QPA_PLATFORM=offscreen); or start under xvfb-run." >&2
    export QT_QPA_PLATFORM=offscreen
fi
echo "Program folder: $FOLDER (log: LOG/, telegrams: drive_c/MAIL2/)"
cd "$FOLDER"
exec "$FOLDER/korvane2" "$@"
