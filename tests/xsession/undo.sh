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

me=undo.sh keep=${UNDO_KEEP:-}
source "$(dirname "$0")/session.sh"

quenmarsh=$(realpath "$1")
psdl=$(realpath "$2")
terrain=$(realpath "$3")

start_editor "${UNDO_DISPLAY:-}" "$quenmarsh"

# --- Open --------------------------------------------------------------------
at 20 12 && xdotool click 1 # Command9
answer Open "$terrain"
titled "$(basename "$terrain")" 60 || fail "the file did not open"
# The caption comes first; the load itself takes a moment on a large file.
sleep 4

# --- Double-click the first row of the vertex list: picked and centred ---------
at 720 305 && xdotool click --repeat 2 --delay 60 1
marker=$(find_marker) || fail "no marker in the viewport"
read -r mx my <<<"$marker"

# --- Step 1 drags the vertex right and down, step 2 left and further up --------
drag "$mx" "$my" 60 40 3
drag $((mx + 60)) $((my + 40)) -30 -70 3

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
marker=$(find_marker) || fail "no marker after the save"
read -r mx my <<<"$marker"
drag "$mx" "$my" 30 30 3
# Closing must meet the edit: under load the drop can take a moment.
marker_left "$mx" "$my" || fail "the drag before closing moved nothing"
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
