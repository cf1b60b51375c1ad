#!/usr/bin/env bash
# Paints every frame of build/bin/frame_hashes (every drawing mode, detailed
# and not, at home, zoomed in at two places and zoomed out, at two viewport
# sizes) over the samples, the four capacity files and a sweep of generated
# shapes, and either records the frames' hashes or compares them with those
# recorded:
#   bench/tools/compare_frames.sh [-b BUILD_DIR] record|check DIR
# DIR keeps the generated files (DIR/files) and the hashes (DIR/hashes.txt).
# Record with one build, change the canvas, check with the new build: any
# frame that moved is listed, and the script fails. The files are made by
# $GENERATOR (default: the build's own psdl).
set -euo pipefail
. "$(dirname "$0")/shape_files.sh"
comparison_arguments "$@"
frames=$build/bin/frame_hashes
[ -x "$frames" ] || { echo "$0: no $frames: build first" >&2; exit 2; }
shape_files "$dir/files" "${GENERATOR:-$build/bin/psdl}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "${files[@]}"; do
    "$frames" "$file"
done >"$work/hashes.txt"

record_or_check "$action" "$dir" "$work/hashes.txt" frames
