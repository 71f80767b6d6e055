#!/usr/bin/env bash
# Installs what Plovex needs on a Debian 12 machine: compilers, JUCE, Eigen, the
# test and benchmark libraries, the LV2 headers the LV2 client is built from, the
# LV2, JACK and display tools the tests use (lilv, lv2_validate with sordi, jalv,
# jackd's dummy driver, Xvfb), the tools
# that build the user manual (pandoc, WeasyPrint, and poppler's pdftoppm to look at
# its pages), the tools that make and check the Debian package (dpkg-dev,
# lintian, help2man for plovex-render's manual page, desktop-file-utils,
# appstream, man-db), and the font the plug-in embeds. Safe to run again: it installs only
# what is missing.
#
#   scripts/setup.sh [--with-ardour]
#
# --with-ardour also installs Ardour 7, which the test command uses to try the
# plug-ins in a real host (headless, through its Lua session tool); the install
# and package commands do not need it.
#
# Run as root, or as a user who may use sudo.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake ninja-build pkg-config git ca-certificates
    juce-modules-source libeigen3-dev libexpat1-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils xvfb xauth libx11-dev libxtst-dev openbox
    lv2-dev liblilv-dev libserd-dev sordi jalv jackd2 libjack-jackd2-dev
    clang libclang-rt-14-dev
    pandoc weasyprint poppler-utils
    dpkg-dev lintian help2man desktop-file-utils appstream man-db
)

if [[ "${1:-}" == "--with-ardour" ]]; then
    packages+=(ardour)
elif [[ $# -gt 0 ]]; then
    echo "setup: unknown option $1 (the one option is --with-ardour)" >&2
    exit 2
fi

# npm fetches the font; a machine that already has Node.js keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "setup: installing packages needs root or sudo" >&2
        exit 1
    fi
}

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if (( ${#missing[@]} > 0 )); then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "setup: Debian packages present"
fi

bash "$repo_root/scripts/fetch-fonts.sh"
