#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building, running and testing Quenmarsh needs on Debian 12.
# Does nothing when everything is there already; uses sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev hyperfine
    xvfb xauth fonts-dejavu-core
    dpkg-dev file desktop-file-utils appstream man-db lintian
    xdotool openbox x11-utils x11-apps python3
)
if [ "${QUENMARSH_WITH_CLANG:-1}" = 1 ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
