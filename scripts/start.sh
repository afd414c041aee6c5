#!/usr/bin/env bash
# Starts a built program on its program folder: the second half of
# scripts/run.sh, after the build.
#
#   bash scripts/start.sh <build folder> [program arguments...]
#
# The folder is <build folder>/program, the demonstration's, laid out afresh
# on every start with its two queued telegrams, channel 1 on the
# demonstration's simulated network unless KORVANE_COM1 says otherwise. Or it
# is the operator's own, KORVANE_PROGRAM_DIR (a relative one taken from the
# folder the command was typed in), laid out only when it has no
# KORVANE2.PRO, without telegrams, its channels on the ports that
# KORVANE_COM<n> name or else on the program's own (/dev/ttyS<n-1>). While
# the program already runs for this user, or another start is laying its
# folder out, no file is touched: the running program is asked to bring its
# window forward, and this start ends.
set -euo pipefail
BUILD="$(realpath "$1")"
shift
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# Without a display the program runs without windows; so does a start that
# only hands over to the running program (the toolkit ends a program at once
# when it finds no display).
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: running without windows (QT_QPA_PLATFORM=offscreen); or start under xvfb-run." >&2
    export QT_QPA_PLATFORM=offscreen
fi

# The program's lock file lies in the user's runtime folder (XDG_RUNTIME_DIR
# when it is an absolute path to a folder, else /tmp). The program keeps it
# open and locked (flock) for its whole life, and the system drops that lock
# when the program ends, however it ends: the lock held is the program
# running, its first line the holder's process id.
runtime=/tmp
if [[ "${XDG_RUNTIME_DIR:-}" == /* && -d "${XDG_RUNTIME_DIR}" ]]; then
    runtime="${XDG_RUNTIME_DIR%/}"
fi
lock="$runtime/korvane2-$(id -u).lock"

# Starts go one at a time through the start lock beside it, held from the
# look at the program's lock through the folder's lay-out to the program
# itself: the program inherits it and holds it for its whole life. So while
# it is held, a program started here runs, or another start is laying its
# folder out and starting it, or a program killed an instant ago is still
# ending: its main thread is gone (the process shows as a zombie) while its
# last threads hold both locks for a moment more. This start hands over at
# once to a program that runs; otherwise it waits for both locks, up to
# 10 s, or for the program that another start runs.
exec {starting}>>"$runtime/korvane2-$(id -u).start.lock"
program_lock_held() {
    ! (exec {held}<"$lock" || exit 0; flock -n -s "$held") 2>/dev/null
}
# The process that holds the program's lock, named by its first line, runs
# on: it is no zombie, is not ending (the system's "exiting" flag) and has
# no kill signal waiting (the instant right after a kill -9).
program_running() {
    program_lock_held || return 1
    local pid stat state flags pending
    pid="$(head -n 1 "$lock" 2>/dev/null || true)"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || return 0
    read -r state _ _ _ _ _ flags _ <<<"${stat##*) }"
    pending="$(sed -n 's/^SigPnd:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || true)"
    [[ "$state" != [ZX] ]] && (( (flags & 0x4) == 0 && (16#${pending:-0} & 0x100) == 0 ))
}
running=0
waited=0
until flock -n "$starting" && ! program_lock_held; do
    if program_running || (( waited >= 100 )); then
        running=1
        break
    fi
    sleep 0.1
    waited=$((waited + 1))
done

if [[ "$running" == 1 ]]; then
    # The lock file left by a program that has ended names a process that
    # runs no more (while another start lays its folder out): no name then.
    pid=""
    program_running && pid="$(head -n 1 "$lock" 2>/dev/null || true)"
    [[ "$pid" =~ ^[0-9]+$ ]] && pid=" (process $pid)" || pid=""
    echo "Korvane 2 is already running$pid: its folder is left as it is, and its window is brought forward." >&2
    # The build's own program file only hands over: it never runs as the
    # program itself, not even when the running one ends meanwhile, since
    # its folder is the build's and no program folder.
    KORVANE_HAND_OVER=1 exec "$BUILD/ui/korvane2" "$@"
fi
unset KORVANE_HAND_OVER

LAYOUT=""
if [[ -n "${KORVANE_PROGRAM_DIR:-}" ]]; then
    FOLDER="$(realpath -m -- "$KORVANE_PROGRAM_DIR")"
    # The operator's own folder: the demonstration's settings, none of its
    # telegrams (on a real line they would go to whoever has those numbers).
    [[ -e "$FOLDER/KORVANE2.PRO" ]] || LAYOUT=operator
else
    FOLDER="$BUILD/program"
    rm -rf "$FOLDER"
    LAYOUT=demonstration
    # The demonstration's station and exchange: its folder alone runs on them.
    export KORVANE_COM1="${KORVANE_COM1:-sim:$ROOT/demo/demo.scenario}"
fi
mkdir -p "$FOLDER/KorvaneDB"
# The program finds its folder from where its file lies.
cp "$BUILD/ui/korvane2" "$FOLDER/korvane2"
[[ -e "$FOLDER/KorvaneDB/COUNTRY.DB" ]] || cp "$BUILD/directories/tools/COUNTRY.DB" "$FOLDER/KorvaneDB/COUNTRY.DB"
case "$LAYOUT" in
    demonstration) "$BUILD/demo/korvane2-demo-folder" "$FOLDER" ;;
    operator) "$BUILD/demo/korvane2-demo-folder" --no-telegrams "$FOLDER" ;;
esac

echo "Program folder: $FOLDER (log: LOG/, telegrams: drive_c/MAIL2/)"
cd "$FOLDER"
exec "$FOLDER/korvane2" "$@"
