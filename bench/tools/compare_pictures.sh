#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders every drawing mode, detailed and not, at two picture sizes and one
# zoomed-in square, over the samples, the four capacity files and a sweep of
# generated shapes (shared rings, shifted cities), and either records the
# pictures' hashes or compares them with those recorded:
#   bench/tools/compare_pictures.sh [-b BUILD_DIR] record|check DIR
# DIR keeps the generated files (DIR/files) and the hashes (DIR/hashes.txt).
# Record with one build, change the drawing, check with the new build: any
# picture that moved is listed, and the script fails. A picture's hash is of
# its pixels (header, palette and the rows zlib gives back), not of the PNG's
# bytes, which change with how the rows are compressed. The files are made by
# $GENERATOR (default: the build's own psdl), for a build older than the
# generator's shapes.
set -euo pipefail
. "$(dirname "$0")/shape_files.sh"
comparison_arguments "$@"
psdl=$build/bin/psdl
[ -x "$psdl" ] || { echo "$0: no $psdl: build first" >&2; exit 2; }
shape_files "$dir/files" "${GENERATOR:-$psdl}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The hash of a PNG's pixels.
pixels_hash() {
    python3 -c '
import hashlib, struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, kept, rows = 8, hashlib.sha256(), b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind in (b"IHDR", b"PLTE"):
        kept.update(kind + body)
    elif kind == b"IDAT":
        rows += body
    at += 12 + length
kept.update(zlib.decompress(rows))
print(kept.hexdigest())' "$1"
}
for file in "${files[@]}"; do
    for mode in "vertex-points" "polygon-points" "polygon-points --detailed" "polygons" \
        "polygons --detailed"; do
        for size in "--size 1024" "--size 333" "--size 512 --extent 1000"; do
            "$psdl" render --mode $mode $size "$file" "$work/out.png" >/dev/null
            echo "$(pixels_hash "$work/out.png") $(basename "$file") $mode $size"
        done
    done
done >"$work/hashes.txt"

record_or_check "$action" "$dir" "$work/hashes.txt" pictures
