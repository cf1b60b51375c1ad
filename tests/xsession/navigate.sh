#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The navigation gestures with real input events in a virtual X server: start
# the editor with a terrain file on its command line and check that it opened
# (the caption, the vertex and texture lists), click the view and press Home,
# double-click a row of the vertex list, drag the marker, save, and check that
# the saved file differs from an unedited save in that one vertex only.
#
#   navigate.sh QUENMARSH PSDL TERRAIN.psdl
#
# Exit status 77 when Xvfb, openbox, xdotool, xwd or python3 is missing.
# NAVIGATE_KEEP=DIR keeps the screen pictures and logs there for a look.
set -euo pipefail

if [ "${NAVIGATE_BOUNDED:-}" != 1 ]; then
    # Never hangs: the whole run has two minutes.
    NAVIGATE_BOUNDED=1 exec timeout --kill-after=10 120 "$0" "$@"
fi

quenmarsh=$(realpath "$1")
psdl=$(realpath "$2")
terrain=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xdotool xwd python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "navigate.sh: $tool is missing; skipped" >&2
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
    [ -n "${NAVIGATE_KEEP:-}" ] && cp -r "$work" "$NAVIGATE_KEEP"
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 124' TERM INT

fail() {
    echo "navigate.sh: $*" >&2
    exit 1
}

# A bounded wait for a visible window; prints its id. Searches are repeated
# rather than left to xdotool's own --sync, which gives up with an X error
# when some other window (a closing dialog) vanishes while it looks.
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
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb
# Pixels as the window design gives them: 96 dots to the inch, no scaling.
export QT_SCALE_FACTOR=1
mkdir -p "$HOME"
# In a sanitizer build: the X keyboard library hands strndup a length beyond
# its buffer (it stops at the terminating zero, so nothing is read amiss), and
# strict string checks would end the editor at start-up for it. Ours still
# apply to everything else.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" \
    "$quenmarsh" "$terrain" >"$work/quenmarsh.log" 2>&1 &
editor=$!
pids+=("$editor")

# The splash comes first; a click on it brings the main window.
splash=$(window --pid "$editor")
[ -n "$splash" ] || fail "no splash window"
xdotool mousemove --window "$splash" 40 40 click 1
main=$(window --name '^Quenmarsh')
[ -n "$main" ] || fail "no main window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5

# Where the client area lies on the screen, found by the frames' colour.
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

# --- The file given on the command line opens once the main window shows ----
titled "$(basename "$terrain")" 60 || fail "the file on the command line did not open"
sleep 1
shot
# The vertex list (List9) and the texture list (List7) hold rows of text.
for box in "684 300 756 420 vertex" "772 300 876 420 texture"; do
    read -r x0 y0 x1 y1 name <<<"$box"
    read -r dark < <(python3 "$here/screen.py" ink "$work/shot.xwd" \
        $((ax + x0)) $((ay + y0)) $((ax + x1)) $((ay + y1))) || fail "cannot read the $name list"
    [ "$dark" -gt 50 ] || fail "the $name list is empty ($dark dark pixels)"
done

# --- Home: a click gives the view the focus, and does nothing else -------------
view_points() {
    shot
    python3 "$here/screen.py" points "$work/shot.xwd" $((ax + 8)) $((ay + 20)) $((ax + 649)) $((ay + 521))
}
before=$(view_points)
at 328 276 && xdotool click 1
sleep 0.5
[ "$(view_points)" = "$before" ] || fail "a click on the view changed it"
xdotool key Home
sleep 1
after=$(view_points)
# The whole city, rather than the middle of its square, now shows.
[ "$after" -gt $((before + 1000)) ] || fail "Home did nothing after a click on the view ($before -> $after points)"

# --- Double-click the first row of the vertex list: the marker to the middle --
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
# Centred to within a pixel or two. The view's middle, 641 x 489 pixels from
# its top-left corner, found on the screen: the frames' titles can move what
# the area is measured from by a few pixels down.
read -r vy < <(python3 "$here/screen.py" top "$work/shot.xwd" $((ax + 300)) "$ay") ||
    fail "the view is not on the screen"
cx=$((ax + 8 + 320)) cy=$((vy + 244))
if [ $((mx > cx ? mx - cx : cx - mx)) -gt 3 ] || [ $((my > cy ? my - cy : cy - my)) -gt 3 ]; then
    fail "marker at $mx,$my, not near the middle $cx,$cy"
fi

# --- Drag the marker 60 pixels right and 40 down ---------------------------------
xdotool mousemove --sync $((mx + 2)) $((my + 2)) mousedown 1
for step in $(seq 1 12); do
    xdotool mousemove --sync $((mx + 2 + 5 * step)) $((my + 2 + step * 10 / 3))
    sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.5

# --- Save under a new name ---------------------------------------------------
saved="$work/moved.psdl"
at 44 12 && xdotool click 1 # savebutton
answer 'Save As' "$saved"
titled 'moved\.psdl' 30 || fail "the save did not finish"
[ -s "$saved" ] || fail "nothing saved"

# --- Only the dragged vertex changed ----------------------------------------------
"$psdl" resave "$terrain" "$work/unedited.psdl"
"$psdl" dump "$work/unedited.psdl" >"$work/unedited.json"
"$psdl" dump "$saved" >"$work/moved.json"
python3 - "$work/unedited.json" "$work/moved.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
per_vertex = ("vertexX", "vertexY", "vertexZ", "vertexLabels")
for key in a:
    if key not in per_vertex and key != "lists" and a[key] != b[key]:
        sys.exit("navigate.sh: %s changed" % key)
changed = {i for key in per_vertex for i, (u, v) in enumerate(zip(a[key], b[key])) if u != v}
if len(changed) != 1:
    sys.exit("navigate.sh: %d vertices changed, not one" % len(changed))
i = changed.pop()
if a["vertexZ"][i] != b["vertexZ"][i]:
    sys.exit("navigate.sh: the height changed")
dx, dy = b["vertexX"][i] - a["vertexX"][i], b["vertexY"][i] - a["vertexY"][i]
if dx <= 0 or dy <= 0:
    sys.exit("navigate.sh: vertex %d moved by (%d, %d), not right and down" % (i + 1, dx, dy))
for name, rows in a["lists"].items():
    moved = [r for r, (u, v) in enumerate(zip(rows, b["lists"][name])) if u != v]
    if len(rows) != len(b["lists"][name]) or (moved and moved != [i]):
        sys.exit("navigate.sh: %s changed beyond vertex %d" % (name, i + 1))
print("navigate.sh: vertex %d moved by (%d, %d); nothing else changed" % (i + 1, dx, dy))
PY
