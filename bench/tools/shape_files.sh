# SPDX-License-Identifier: MIT
# Sourced by the comparison scripts: the files every comparison runs over, the
# samples, the four capacity files and a sweep of generated shapes (shared
# rings, shifted cities). shape_files DIR GENERATOR makes the generated ones in
# DIR (once) and sets `files` to every file's path. record_or_check compares
# or records their hashes.
# comparison_arguments "$@": the comparison scripts' [-b BUILD_DIR]
# record|check DIR, as `build`, `action` and `dir`.
comparison_arguments() {
    build=build
    if [ "${1:-}" = -b ]; then
        build=$2
        shift 2
    fi
    [ $# -eq 2 ] || { echo "usage: $0 [-b BUILD_DIR] record|check DIR" >&2; exit 2; }
    action=$1
    dir=$2
}

shape_files() {
    local dir=$1 generator=$2 here city shape name
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    city="--vertices 50000 --polygons 2000 --textures 40"
    local shapes=(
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
    mkdir -p "$dir"
    files=("$here/samples/small.psdl" "$here/samples/large.psdl")
    for shape in "${shapes[@]}"; do
        name=${shape%%:*}
        [ -f "$dir/$name.psdl" ] || "$generator" generate ${shape#*:} "$dir/$name.psdl"
        files+=("$dir/$name.psdl")
    done
}

# record_or_check ACTION DIR HASHES WHAT: with `record`, keeps HASHES (one line
# a picture or frame: its hash, then what it is) as DIR/hashes.txt; with
# `check`, compares HASHES with DIR/hashes.txt, lists every WHAT that moved
# and fails.
record_or_check() {
    local action=$1 dir=$2 hashes=$3 what=$4
    case $action in
    record)
        cp "$hashes" "$dir/hashes.txt"
        echo "recorded $(wc -l <"$dir/hashes.txt") $what in $dir/hashes.txt"
        ;;
    check)
        if diff "$dir/hashes.txt" "$hashes" >"$hashes.diff"; then
            echo "all $(wc -l <"$dir/hashes.txt") $what identical"
        else
            echo "$what that moved:"
            grep '^>' "$hashes.diff" | cut -d' ' -f3-
            return 1
        fi
        ;;
    *)
        echo "$0: record or check, not '$action'" >&2
        return 2
        ;;
    esac
}
