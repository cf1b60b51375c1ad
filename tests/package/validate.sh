#!/bin/sh
# SPDX-License-Identifier: MIT
# validate.sh TOOL FILE...: checks each FILE with TOOL the way Debian's
# packaging checks do. Exit 77 (skipped) when TOOL is not installed.
set -u
tool=$1
shift
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi
status=0
for file in "$@"; do
    case $tool in
    desktop-file-validate)
        # It exits 0 on hints and warnings too: any line it prints is a fault.
        out=$(desktop-file-validate "$file" 2>&1) || status=1
        ;;
    appstreamcli)
        out=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) || status=1
        case $out in *"Validation was successful."*) ;; *) status=1 ;; esac
        out=$(printf '%s\n' "$out" | grep -v '^.*Validation was successful\.$')
        ;;
    man)
        # groff's warnings (a bad macro, a line it cannot fill) go to stderr.
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$file" 2>&1 >/dev/null) ||
            status=1
        ;;
    esac
    if [ -n "$out" ]; then
        printf '%s: %s\n' "$file" "$out"
        status=1
    fi
done
[ $status -eq 0 ] && echo "valid: $*"
exit $status
