#!/usr/bin/env bash
# Fetches the fonts Plovex embeds or draws its artwork with, at a pinned version,
# and checks them before use.
#
#   scripts/fetch-fonts.sh [FONT_DIR]
#
# FONT_DIR defaults to $PLOVEX_FONT_DIR, else <repo>/.cache/fonts. The script
# is idempotent: when every font there already has its expected checksum it
# returns at once without touching the network.
#
# Source Sans Pro (SIL Open Font License 1.1) comes from the npm registry
# package "source-sans-pro". We take the package tarball with `npm pack`, check
# its sha256, and extract only the files we need:
#   source_sans_pro.otf           Regular, embedded in the plug-in (about panel)
#   source_sans_pro_semibold.otf  Semibold, faceplate lettering (artwork tool only)
#   source_sans_pro_bold.otf      Bold, faceplate lettering (artwork tool only)
#   source_sans_pro_LICENSE.md    the font licence, shipped with the plug-in
set -euo pipefail

PACKAGE="source-sans-pro"
VERSION="3.6.0"
TARBALL_SHA256="973d2f284b249f194885e58a56dd1e780ea0d8d1a6387a4d6e54175005e0d6c2"

# Output name, path inside the tarball, sha256 of the extracted file.
FILES=(
    "source_sans_pro.otf|package/OTF/SourceSansPro-Regular.otf|7134d229b15cdd0827376d8a24f6f531f616eb1b3fecd16e1cf8a86d0bf6bc51"
    "source_sans_pro_semibold.otf|package/OTF/SourceSansPro-Semibold.otf|aa53ed4fc17334a0c2ee8412c1e4e728bfb732a96b119164f7354343dad8f2f2"
    "source_sans_pro_bold.otf|package/OTF/SourceSansPro-Bold.otf|daccddbe3dd60fe10f6e8a785eda187925da6b611141024dffa43626998dfc7c"
    "source_sans_pro_LICENSE.md|package/LICENSE.md|e1d1fdcefb57985226c06fa9500d29caacfa2b1f8b8c74db911f13c6cad186a1"
)

die() { echo "fetch-fonts: $*" >&2; exit 1; }

if [[ $# -gt 1 ]]; then
    die "usage: $0 [FONT_DIR]"
fi

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
font_dir="${1:-${PLOVEX_FONT_DIR:-$repo_root/.cache/fonts}}"

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

all_present() {
    local entry name _ sum
    for entry in "${FILES[@]}"; do
        IFS='|' read -r name _ sum <<<"$entry"
        [[ -f "$font_dir/$name" && "$(sha_of "$font_dir/$name")" == "$sum" ]] || return 1
    done
}

if all_present; then
    echo "fetch-fonts: fonts present in $font_dir"
    exit 0
fi

command -v npm >/dev/null || die "npm is needed (apt-get install npm)"
mkdir -p "$font_dir"

tarball="$font_dir/$PACKAGE-$VERSION.tgz"
if [[ ! -f "$tarball" || "$(sha_of "$tarball")" != "$TARBALL_SHA256" ]]; then
    rm -f "$tarball"
    echo "fetch-fonts: downloading $PACKAGE@$VERSION from the npm registry"
    (cd "$font_dir" && npm pack --silent "$PACKAGE@$VERSION" >/dev/null) \
        || die "npm pack $PACKAGE@$VERSION failed"
    [[ -f "$tarball" ]] || die "npm pack did not produce $tarball"
fi

actual="$(sha_of "$tarball")"
if [[ "$actual" != "$TARBALL_SHA256" ]]; then
    rm -f "$tarball"
    die "checksum mismatch for $PACKAGE-$VERSION.tgz: expected $TARBALL_SHA256, got $actual"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for entry in "${FILES[@]}"; do
    IFS='|' read -r name inner sum <<<"$entry"
    tar -xzf "$tarball" -C "$work" "$inner" || die "$inner missing from $PACKAGE-$VERSION.tgz"
    got="$(sha_of "$work/$inner")"
    [[ "$got" == "$sum" ]] || die "checksum mismatch for $inner: expected $sum, got $got"
    install -m 0644 "$work/$inner" "$font_dir/$name"
done

echo "fetch-fonts: $PACKAGE@$VERSION extracted to $font_dir"
