#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Undo, redo and the question before unsaved edits are dropped, with real
# input events in a virtual X server: open a terrain file, drag a vertex twice,
# press Ctrl+Z twice and Ctrl+Shift+Z once, save, and check with `psdl diff`
# that the saved file differs from the source by the first drag alone. Then
# drag again, close the window and answer Cancel: the window stays.
#
#   undo.sh QUENMARSH PSDL TERRAIN.psdl
#
# Exit status 77 when Xvfb, openbox, xdotool, xwd or python3 is missing.
# UNDO_DISPLAY=N runs the X server as display :N instead of the first free one;
# UNDO_KEEP=DIR keeps the screen pictures and logs there for a look.
set -euo pipefail

if [ "${UNDO_BOUNDED:-}" != 1 ]; then
    # Never hangs: the whole run has two minutes.
    UNDO_BOUNDED=1 exec timeout --kill-after=10 120 "$0" "$@"
fi

quenmarsh=$(realpath "$1")
psdl=$(realpath "$2")
terrain=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xdotool xwd python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "undo.sh: $tool is missing; skipped" >&2
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    [ -n "${UNDO_KEEP:-}" ] && cp -r "$work" "$UNDO_KEEP"
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 124' TERM INT

fail() {
    echo "undo.sh: $*" >&2
    exit 1
}

# A bounded wait for a visible window; prints its id.
window() {
    local id
    for _ in $(seq 120); do
        id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.25
    done
}

# A bounded wait for a window whose title matches, visible or not.
titled() {
    for _ in $(seq "$((${2:-30} * 4))"); do
        [ -n "$(xdotool search --name "$1" 2>/dev/null | head -n 1)" ] && return 0
        sleep 0.25
    done
    return 1
}

shot() {
    xwd -root -silent >"$work/shot.xwd"
}

# --- The X server, the window manager, the editor ----------------------------
if [ -n "${UNDO_DISPLAY:-}" ]; then
    Xvfb ":$UNDO_DISPLAY" -screen 0 1280x800x24 -dpi 96 -nolisten tcp 2>"$work/xvfb.log" &
    pids+=($!)
    export DISPLAY=":$UNDO_DISPLAY"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && break
        [ -e "/tmp/.X11-unix/X$UNDO_DISPLAY" ] && sleep 0.2 && break
        sleep 0.1
    done
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
fi

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb
export QT_SCALE_FACTOR=1
mkdir -p "$HOME"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" \
    "$quenmarsh" >"$work/quenmarsh.log" 2>&1 &
editor=$!
pids+=("$editor")

splash=$(window --pid "$editor")
[ -n "$splash" ] || fail "no splash window"
xdotool mousemove --window "$splash" 40 40 click 1
main=$(window --name '^Quenmarsh')
[ -n "$main" ] || fail "no main window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5

shot
read -r ax ay < <(python3 "$here/screen.py" area "$work/shot.xwd") || fail "main window not found on the screen"
at() { # client-area pixel -> screen
    xdotool mousemove --sync $((ax + $1)) $((ay + $2))
}
answer() { # file dialog title, path: types the path into the dialog
    [ -n "$(window --name "^$1\$")" ] || fail "no $1 dialog"
    sleep 0.3
    xdotool type --delay 5 "$2"
    xdotool key Return
}

# --- Open --------------------------------------------------------------------
at 20 12 && xdotool click 1 # Command9
answer Open "$terrain"
titled "$(basename "$terrain")" 60 || fail "the file did not open"
# The caption comes first; the load itself takes a moment on a large file.
sleep 4

# --- Double-click the first row of the vertex list: picked and centred ---------
at 720 305 && xdotool click --repeat 2 --delay 60 1
marker=""
for _ in $(seq 20); do
    sleep 0.5
    shot
    marker=$(python3 "$here/screen.py" marker "$work/shot.xwd" \
        $((ax + 8)) $((ay + 32)) $((ax + 649)) $((ay + 521)) 2>/dev/null) && break
done
[ -n "$marker" ] || fail "no marker in the viewport"
read -r mx my <<<"$marker"

drag() { # from the marker at $1,$2 by $3,$4 pixels, taken 3 pixels into it
    xdotool mousemove --sync $(($1 + 3)) $(($2 + 3)) mousedown 1
    for step in $(seq 1 12); do
        xdotool mousemove --sync $(($1 + 3 + $3 * step / 12)) $(($2 + 3 + $4 * step / 12))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
}

# --- Step 1 drags the vertex right and down, step 2 left and further up --------
drag "$mx" "$my" 60 40
drag $((mx + 60)) $((my + 40)) -30 -70

# --- Ctrl+Z twice, Ctrl+Shift+Z once, with the focus on the view ---------------
# (a wheel turn over the view gives it the focus)
at 328 276 && xdotool click 5
sleep 0.3
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+shift+z
sleep 0.3

# --- Save under a new name ---------------------------------------------------
saved="$work/redone.psdl"
at 44 12 && xdotool click 1 # savebutton
answer 'Save As' "$saved"
titled 'redone\.psdl' 30 || fail "the save did not finish"
[ -s "$saved" ] || fail "nothing saved"

# --- The saved file is the source with the drag alone --------------------------
set +e
"$psdl" diff --json "$terrain" "$saved" >"$work/diff.json"
status=$?
set -e
[ "$status" -eq 1 ] || fail "psdl diff exited with $status, not 1 (terrains differ)"
python3 - "$work/diff.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
if not d["restIdentical"]:
    sys.exit("undo.sh: more than the vertex section changed: %s" % d["firstRestDifference"])
vs = d["vertices"]
if len(vs) != 1:
    sys.exit("undo.sh: %d vertices changed, not one" % len(vs))
v = vs[0]
(ax, ay, az), (bx, by, bz) = v["a"], v["b"]
# Step 1 alone moves it right and down; with step 2 it would end up above.
if az != bz or bx <= ax or by <= ay:
    sys.exit("undo.sh: vertex %d moved by (%g, %g, %g), not by step 1 alone"
             % (v["vertex"], bx - ax, by - ay, bz - az))
print("undo.sh: vertex %d moved by (%g, %g): step 1, redone, alone" % (v["vertex"], bx - ax, by - ay))
PY

# --- Close with an unsaved edit, answer Cancel: the window stays ---------------
shot
marker=$(python3 "$here/screen.py" marker "$work/shot.xwd" \
    $((ax + 8)) $((ay + 32)) $((ax + 649)) $((ay + 521)) 2>/dev/null) || fail "no marker after the save"
read -r mx my <<<"$marker"
drag "$mx" "$my" 30 30
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
question=$(window --name '^Quenmarsh$')
[ -n "$question" ] || fail "no question before the unsaved edit was dropped"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Escape
sleep 1
kill -0 "$editor" 2>/dev/null || fail "the editor ended although Cancel was answered"
[ -n "$(xdotool search --onlyvisible --name '^Quenmarsh \[' 2>/dev/null | head -n 1)" ] ||
    fail "the main window went although Cancel was answered"
[ -z "$(xdotool search --onlyvisible --name '^Quenmarsh$' 2>/dev/null | head -n 1)" ] ||
    fail "the question is still up after Escape"
echo "undo.sh: closing asked about the unsaved edit; Cancel kept the window"
