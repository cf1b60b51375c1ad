#!/bin/sh
# SPDX-License-Identifier: MIT
# man_examples.sh PAGE PSDL: runs every example of the EXAMPLES section of
# PAGE exactly as `man` shows it, indentation and all, the way a reader
# copies it from a terminal, in a folder holding a sample city.psdl, with
# PSDL's folder first on the PATH. An example is a run of lines indented
# deeper than the section's text. Each must exit 0 and print nothing on
# standard error; one that ends in "psdl diff" may exit 1 (the files differ).
# Exit 77 (skipped) when man is not installed.
set -u
page=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
psdl=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if ! command -v man >/dev/null 2>&1 || ! command -v python3 >/dev/null 2>&1; then
    echo "skipped: man or python3 is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PATH=$(dirname "$psdl"):$PATH
export PATH
cd "$work" || exit 1
psdl generate city.psdl >/dev/null || exit 1

# UTF-8, where groff turns a bare ' and - into typographic characters.
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -bx |
    awk -v dir="$work" '
        /^EXAMPLES/ { inside = 1; next }
        inside && /^[A-Z]/ { inside = 0 }
        !inside { next }
        {
            match($0, /^ */)
            if ($0 !~ /^ *$/ && RLENGTH > 7) {
                if (!open) { n++; open = 1 }
                print > (dir "/example" n ".sh")
            } else {
                open = 0
            }
        }'
count=$(ls "$work"/example*.sh 2>/dev/null | wc -l)
if [ "$count" -eq 0 ]; then
    echo "no examples found in $page"
    exit 1
fi
status=0
for example in "$work"/example*.sh; do
    sh "$example" >"$work/out" 2>"$work/err"
    code=$?
    allowed=0
    if tail -n 1 "$example" | grep -q 'psdl diff'; then
        allowed=1
    fi
    if { [ "$code" -ne 0 ] && [ "$code" -ne "$allowed" ]; } || [ -s "$work/err" ]; then
        echo "example failed with status $code:"
        cat "$example"
        cat "$work/err"
        status=1
    fi
done
echo "$count examples ran"
exit $status
