#!/usr/bin/env bash
# Renders every drawing mode, detailed and not, at two picture sizes and one
# zoomed-in square, over the samples, the four capacity files and a sweep of
# generated shapes (shared rings, shifted cities), and either records the
# pictures' hashes or compares them with those recorded:
#   bench/tools/compare_pictures.sh [-b BUILD_DIR] record|check DIR
# DIR keeps the generated files (DIR/files) and the hashes (DIR/hashes.txt).
# Record with one build, change the drawing, check with the new build: any
# picture that moved is listed, and the script fails. The files are made by
# $GENERATOR (default: the build's own psdl), for a build older than the
# generator's shapes.
set -euo pipefail
build=build
if [ "${1:-}" = -b ]; then
    build=$2
    shift 2
fi
[ $# -eq 2 ] || { echo "usage: $0 [-b BUILD_DIR] record|check DIR" >&2; exit 2; }
action=$1
dir=$2
psdl=$build/bin/psdl
[ -x "$psdl" ] || { echo "$0: no $psdl: build first" >&2; exit 2; }
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$dir/files"

city="--vertices 50000 --polygons 2000 --textures 40"
shapes=(
    "stress:$city --seed 3 --stress"
    "longlines:$city --seed 3 --stress --long-lines"
    "varied:$city --seed 3 --stress --long-lines --detail-ring 500"
    "scattered:$city --seed 3 --stress --scattered"
    "rings5:$city --seed 5 --stress --shared-rings 5 --ring-size 7000"
    "rings5pos:$city --seed 5 --stress --shared-rings 5 --ring-size 7000 --shift 4600"
    "rings20neg:$city --seed 6 --stress --shared-rings 20 --ring-size 3000 --shift -9000"
    "rings200:$city --seed 7 --stress --shared-rings 200 --ring-size 64"
    "rings2000:$city --seed 8 --stress --shared-rings 2000 --ring-size 7000 --shift 100000"
    "ringsfew:--vertices 300 --polygons 40 --textures 4 --seed 9 --stress --shared-rings 3 --ring-size 40"
    "plain:--vertices 5000 --polygons 300 --textures 9 --seed 11 --shift -2000"
)
files=("$here/samples/small.psdl" "$here/samples/large.psdl")
for shape in "${shapes[@]}"; do
    name=${shape%%:*}
    [ -f "$dir/files/$name.psdl" ] || "${GENERATOR:-$psdl}" generate ${shape#*:} "$dir/files/$name.psdl"
    files+=("$dir/files/$name.psdl")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "${files[@]}"; do
    for mode in "vertex-points" "polygon-points" "polygon-points --detailed" "polygons" \
        "polygons --detailed"; do
        for size in "--size 1024" "--size 333" "--size 512 --extent 1000"; do
            "$psdl" render --mode $mode $size "$file" "$work/out.png" >/dev/null
            echo "$(sha256sum <"$work/out.png" | cut -c1-64) $(basename "$file") $mode $size"
        done
    done
done >"$work/hashes.txt"

case $action in
record)
    cp "$work/hashes.txt" "$dir/hashes.txt"
    echo "recorded $(wc -l <"$dir/hashes.txt") pictures in $dir/hashes.txt"
    ;;
check)
    if diff "$dir/hashes.txt" "$work/hashes.txt" >"$work/diff"; then
        echo "all $(wc -l <"$dir/hashes.txt") pictures identical"
    else
        echo "pictures that moved:"
        grep '^>' "$work/diff" | cut -c67-
        exit 1
    fi
    ;;
*)
    echo "$0: record or check, not '$action'" >&2
    exit 2
    ;;
esac
