#!/bin/sh
# SPDX-License-Identifier: MIT
# package_test.sh build|install|lintian BUILD_DIR DEB_DIR VERSION SANITIZED [README]
#   build:   makes the Debian package from BUILD_DIR into DEB_DIR with cpack,
#            lists its contents and checks that every piece is there and that
#            the library dependencies were computed.
#   install: unpacks that package on an empty root with dpkg -x and runs the
#            psdl and the quenmarsh it holds.
#   lintian: runs Debian's own checks on that package: no error, and every
#            warning listed in README with its reason.
# Exit 77 (skipped) in a sanitizer build and when a packaging tool is missing.
set -eu
# VERSION is the package's, with its Debian revision (2.0.0-1); the programs
# say the upstream one before it.
mode=$1 build=$2 debs=$3 version=$4 sanitized=$5
upstream=${version%-*}

skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
[ "$sanitized" = 0 ] || skip "a sanitizer build is not packaged"
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file; do
    command -v $tool >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
deb=$debs/quenmarsh_${version}_$(dpkg --print-architecture).deb

case $mode in
build)
    rm -rf "$debs"
    mkdir -p "$debs"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$debs" >"$debs/cpack.log" 2>&1 ||
        { cat "$debs/cpack.log"; fail "cpack could not make the package"; }
    [ -f "$deb" ] || { ls "$debs"; fail "no $deb"; }
    echo "== $deb"
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
    contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
    for path in ./usr/bin/quenmarsh ./usr/bin/psdl \
        ./usr/share/applications/quenmarsh.desktop \
        ./usr/share/icons/hicolor/scalable/apps/quenmarsh.svg \
        ./usr/share/metainfo/org.quenmarsh.quenmarsh.metainfo.xml \
        ./usr/share/man/man1/quenmarsh.1.gz ./usr/share/man/man1/psdl.1.gz \
        ./usr/share/mime/packages/quenmarsh-psdl.xml \
        ./usr/share/doc/quenmarsh/copyright ./usr/share/doc/quenmarsh/changelog.Debian.gz; do
        printf '%s\n' "$contents" | grep -qx "$path" || fail "the package lacks $path"
    done
    # Computed by dpkg-shlibdeps from what the programs link: Qt and the C library.
    depends=$(dpkg-deb --field "$deb" Depends)
    for lib in libc6 libqt6core6 libqt6widgets6; do
        printf '%s\n' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
    done
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    case $(dpkg-deb --field "$deb" Maintainer) in
    *@localhost* | "") fail "no real maintainer address: $(dpkg-deb --field "$deb" Maintainer)" ;;
    esac
    ;;
install)
    [ -f "$deb" ] || fail "no $deb: the build test makes it"
    root=$debs/root
    rm -rf "$root"
    mkdir -p "$root"
    dpkg -x "$deb" "$root"
    out=$("$root/usr/bin/psdl" --version) || fail "the installed psdl did not run"
    echo "$out"
    [ "$out" = "psdl $upstream" ] || fail "psdl --version said '$out', not 'psdl $upstream'"
    # The installed psdl draws on its own, with nothing from the build tree.
    "$root/usr/bin/psdl" generate --vertices 40 --polygons 4 "$debs/tiny.psdl" >/dev/null ||
        fail "the installed psdl could not generate a file"
    "$root/usr/bin/psdl" render --size 64 "$debs/tiny.psdl" "$debs/tiny.png" ||
        fail "the installed psdl could not render"
    [ -s "$debs/tiny.png" ] || fail "the installed psdl render wrote no picture"
    # The installed editor answers --version with no display at all.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quenmarsh" --version) ||
        fail "the installed quenmarsh --version failed"
    [ "$out" = "quenmarsh $upstream" ] || fail "quenmarsh --version said '$out'"
    # The changelog names this version.
    gzip -dc "$root/usr/share/doc/quenmarsh/changelog.Debian.gz" | head -n 1 |
        grep -q "^quenmarsh ($version)" || fail "the changelog does not begin with $version"
    # Installed, the pages are the compressed ones and must still render.
    command -v man >/dev/null 2>&1 || exit 0
    for page in quenmarsh psdl; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 \
            "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man $page failed"
        [ -z "$warnings" ] || fail "man $page: $warnings"
    done
    ;;
lintian)
    command -v lintian >/dev/null 2>&1 || skip "lintian is not installed (scripts/install-deps.sh installs it)"
    [ -f "$deb" ] || fail "no $deb: the build test makes it"
    readme=$6
    report=$(lintian --no-cfg --tag-display-limit 0 "$deb" 2>&1) || true
    printf '%s\n' "$report"
    errors=$(printf '%s\n' "$report" | grep '^E: ' || true)
    [ -z "$errors" ] || fail "lintian reports errors"
    # Each warning left is one the README's packaging section explains.
    for tag in $(printf '%s\n' "$report" | sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' | sort -u); do
        grep -q "\`$tag\`" "$readme" || fail "lintian warns $tag, which README does not explain"
    done
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
