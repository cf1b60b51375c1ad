# SPDX-License-Identifier: MIT
# What the real-X checks share: sourced by navigate.sh and undo.sh after they
# set `me` (their name, for messages) and `keep` (a folder to keep the screen
# pictures and logs in, or empty). Bounds the whole run to two minutes, checks
# the tools (exit status 77 where one is missing), and gives a virtual X
# server with a window manager and the editor in it (start_editor).

if [ "${XSESSION_BOUNDED:-}" != 1 ]; then
    # Never hangs: the whole run has two minutes.
    XSESSION_BOUNDED=1 exec timeout --kill-after=10 120 "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xdotool xwd python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$me: $tool is missing; skipped" >&2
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
    [ -n "$keep" ] && cp -r "$work" "$keep"
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 124' TERM INT

fail() {
    echo "$me: $*" >&2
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

# start_editor DISPLAY QUENMARSH [ARG...]: the X server (as :DISPLAY, or the
# first free display where DISPLAY is empty), openbox, and the editor with
# ARG..., past its splash. Sets `editor` (its pid), `main` (its window) and
# `ax`, `ay` (where the main window's client area lies on the screen).
start_editor() {
    local display=$1
    shift
    if [ -n "$display" ]; then
        Xvfb ":$display" -screen 0 1280x800x24 -dpi 96 -nolisten tcp 2>"$work/xvfb.log" &
        pids+=($!)
        export DISPLAY=":$display"
        for _ in $(seq 100); do
            xdpyinfo >/dev/null 2>&1 && break
            [ -e "/tmp/.X11-unix/X$display" ] && sleep 0.2 && break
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
    # Pixels as the window design gives them: 96 dots to the inch, no scaling.
    export QT_SCALE_FACTOR=1
    mkdir -p "$HOME"
    # In a sanitizer build: the X keyboard library hands strndup a length beyond
    # its buffer (it stops at the terminating zero, so nothing is read amiss), and
    # strict string checks would end the editor at start-up for it. Ours still
    # apply to everything else.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" \
        "$@" >"$work/quenmarsh.log" 2>&1 &
    editor=$!
    pids+=("$editor")

    # The splash comes first; a click on it brings the main window.
    local splash
    splash=$(window --pid "$editor")
    [ -n "$splash" ] || fail "no splash window"
    xdotool mousemove --window "$splash" 40 40 click 1
    main=$(window --name '^Quenmarsh')
    [ -n "$main" ] || fail "no main window"
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    sleep 0.5

    # Where the client area lies on the screen, found by the frames' colour.
    shot
    read -r ax ay < <(python3 "$here/screen.py" area "$work/shot.xwd") ||
        fail "main window not found on the screen"
}

at() { # client-area pixel -> screen
    xdotool mousemove --sync $((ax + $1)) $((ay + $2))
}

answer() { # file dialog title, path: types the path into the dialog
    [ -n "$(window --name "^$1\$")" ] || fail "no $1 dialog"
    sleep 0.3
    xdotool type --delay 5 "$2"
    xdotool key Return
}

# The marker's top-left corner on the screen ("X Y"), waited for a while.
find_marker() {
    local found
    for _ in $(seq 20); do
        sleep 0.5
        shot
        found=$(python3 "$here/screen.py" marker "$work/shot.xwd" \
            $((ax + 8)) $((ay + 32)) $((ax + 649)) $((ay + 521)) 2>/dev/null) &&
            echo "$found" && return 0
    done
    return 1
}

# Waits until the marker is seen somewhere other than X,Y: the drop before
# has been taken.
marker_left() {
    local found
    for _ in $(seq 4); do
        found=$(find_marker) || return 1
        [ "$found" != "$1 $2" ] && return 0
    done
    return 1
}

# drag X Y DX DY GRAB: takes the marker at X,Y by the pixel GRAB pixels into
# it and moves it by DX,DY in twelve steps, then lets go.
drag() {
    local x=$(($1 + $5)) y=$(($2 + $5))
    xdotool mousemove --sync "$x" "$y" mousedown 1
    for step in $(seq 1 12); do
        xdotool mousemove --sync $((x + $3 * step / 12)) $((y + $4 * step / 12))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
}
