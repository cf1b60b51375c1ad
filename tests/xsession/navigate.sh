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

me=navigate.sh keep=${NAVIGATE_KEEP:-}
source "$(dirname "$0")/session.sh"

quenmarsh=$(realpath "$1")
psdl=$(realpath "$2")
terrain=$(realpath "$3")

start_editor "" "$quenmarsh" "$terrain"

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
marker=$(find_marker) || fail "no marker in the viewport"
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
drag "$mx" "$my" 60 40 2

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
