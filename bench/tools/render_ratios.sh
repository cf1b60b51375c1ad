#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# psdl render in every mode beside psdl check of the same file, as whole
# processes side by side in one hyperfine run; prints each median and its
# ratio to check's.
#   bench/tools/render_ratios.sh [-b BUILD_DIR] FILE...
set -euo pipefail
build=build
if [ "${1:-}" = -b ]; then
    build=$2
    shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [-b BUILD_DIR] FILE..." >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "$0: needs hyperfine (scripts/install-deps.sh)" >&2; exit 2; }
psdl=$build/bin/psdl
[ -x "$psdl" ] || { echo "$0: no $psdl: build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commands=()
for file in "$@"; do
    commands+=("$psdl check $file")
    for mode in "--mode vertex-points" "--mode polygon-points" "--mode polygon-points --detailed" \
        "--mode polygons" "--mode polygons --detailed"; do
        commands+=("$psdl render $mode $file $work/out.png")
    done
done
hyperfine -N -w 3 -r "${RUNS:-30}" --export-json "$work/runs.json" "${commands[@]}" \
    >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
python3 - "$work/runs.json" "$work/" <<'PY'
import json, sys
check = None
for run in json.load(open(sys.argv[1]))["results"]:
    command = run["command"].replace(sys.argv[2], "")
    median = run["median"] * 1000
    if " check " in command:
        check = median
    print(f"{median:7.1f} ms  {median / check:4.2f}x check  {command}")
PY
