#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# psdl render --mode polygons --detailed beside psdl check of the same file,
# over capacity files of seeded random shapes that the capacity files of the
# README do not cover: R rings of up to N vertices from all over the city
# shared by the polygons at offsets of their own, and the city shifted so
# that its vertices lie across the origin or on one side of it; first the
# two corners of that range (the most and longest rings, the city shifted
# all the way either way). Prints each file's medians and ratio, then the
# worst ratio met. The files are made by
# $GENERATOR (default: the build's own psdl), for a build older than the
# generator's shapes.
#   bench/tools/shape_sweep.sh [-b BUILD_DIR] [SHAPES] [FIRST_SEED]
set -euo pipefail
build=build
if [ "${1:-}" = -b ]; then
    build=$2
    shift 2
fi
shapes=${1:-12}
first=${2:-1}
command -v hyperfine >/dev/null || { echo "$0: needs hyperfine (scripts/install-deps.sh)" >&2; exit 2; }
psdl=$build/bin/psdl
[ -x "$psdl" ] || { echo "$0: no $psdl: build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
worst=0
# One shape: measure RINGS SIZE SHIFT SEED.
measure() {
    local options="--vertices 50000 --polygons 2000 --textures 40 --seed $4 --stress \
--shared-rings $1 --ring-size $2 --shift $3"
    "${GENERATOR:-$psdl}" generate $options "$work/shape.psdl"
    hyperfine -N -w 1 -r "${RUNS:-5}" --export-json "$work/runs.json" \
        "$psdl check $work/shape.psdl" \
        "$psdl render --mode polygons --detailed $work/shape.psdl $work/out.png" \
        >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
    local ratio
    ratio=$(python3 - "$work/runs.json" "$1" "$2" "$3" <<'PY'
import json, sys
check, render = (r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"])
print(f"{render / check:.2f}")
print(f"{render:7.1f} ms render {check:6.1f} ms check {render / check:5.2f}x  "
      f"rings {sys.argv[2]} size {sys.argv[3]} shift {sys.argv[4]}", file=sys.stderr)
PY
    )
    worst=$(python3 -c "print(max($worst, $ratio))")
}
# The corners of the range first: the most rings of the longest size, the
# city shifted all the way either way (it then fills one corner of the
# picture).
for shiftBy in 9000 -9000; do
    measure 2000 7000 "$shiftBy" 1
done
for ((seed = first; seed < first + shapes; ++seed)); do
    # The shape from the seed alone: rings 1 to 2000 (about evenly over
    # their logarithm), 2 to 7000 vertices at most, a shift of up to 9000.
    read -r rings size shiftBy < <(python3 -c "
import random
r = random.Random($seed)
print(int(2 ** r.uniform(0, 11)) or 1, r.choice([2, 16, 64, 500, 3000, 7000]),
      r.choice([0, 0, r.randint(-9000, 9000)]))")
    measure $((rings > 2000 ? 2000 : rings)) "$size" "$shiftBy" "$seed"
done
echo "worst ratio: ${worst}x"
