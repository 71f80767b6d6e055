#!/usr/bin/env bash
# The Package test: makes the Debian package from this build tree the way
# scripts/package.sh does for a user (nothing is built again) and checks it as
# Debian's tools and a user's hosts meet it:
#   - its files, their modes and owners (tests/package/files.txt);
#   - its control fields, the dependencies being exactly what dpkg-shlibdeps finds
#     in its binaries plus the libraries the framework opens at run time, which
#     the binaries must name;
#   - dpkg-deb --info, lintian (no error and no warning), desktop-file-validate on the desktop
#     entry, appstreamcli on the AppStream data, man on both manual pages;
#   - its binaries are the build tree's, stripped, and their libraries resolve;
#   - unpacked into a folder of its own, the hosting tests load its VST3 and LV2
#     from there, and "Open Manual..." finds its manual when the user has none.
#
#   tests/package/check-package.sh BUILD_DIR HOSTING_TESTS
set -euo pipefail

build_dir="$1"
hosting_tests="$2"
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$repo_root/tests/package"

for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man help2man strip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "package test: $tool is missing (scripts/setup.sh installs it); skipped"
        exit 77
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

architecture="$(dpkg --print-architecture)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"

echo "== making the package from $build_dir"
PLOVEX_BUILD_DIR="$build_dir" bash "$repo_root/scripts/package.sh" --no-build -o "$work"
deb="$work/plovex_${version}_${architecture}.deb"
[[ -f "$deb" ]] || { echo "FAILED: scripts/package.sh made no $(basename "$deb")" >&2; exit 1; }

echo "== dpkg-deb --info"
if dpkg-deb --info "$deb" > "$work/info" 2> "$work/info.err" && [[ ! -s "$work/info.err" ]]; then
    cat "$work/info"
    pass "dpkg-deb --info"
else
    cat "$work/info.err" >&2
    fail "dpkg-deb --info"
fi

echo "== files"
# Mode, owner and path of every entry, against the committed list.
dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3 > "$work/files.txt"
if diff -u "$here/files.txt" "$work/files.txt"; then
    pass "the package holds exactly the files of tests/package/files.txt"
else
    fail "the package's files differ from tests/package/files.txt (above: - expected, + found)"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"

echo "== control fields"
check_field() {
    local name="$1" expected="$2" found
    found="$(dpkg-deb -f "$deb" "$name")"
    if [[ "$found" == "$expected" ]]; then
        pass "$name: $found"
    else
        fail "$name is '$found', expected '$expected'"
    fi
}
check_field Package plovex
check_field Version "$version"
check_field Architecture "$architecture"
check_field Maintainer "Quillmere <support@quillmere.example>"
check_field Section sound
check_field Priority optional
check_field Homepage "https://quillmere.example"
[[ "$(dpkg-deb -f "$deb" Description | head -n 1)" == "stereo FET compressor: VST3 and LV2 plug-ins, Standalone program" ]] \
    && pass "Description" || fail "Description's synopsis is '$(dpkg-deb -f "$deb" Description | head -n 1)'"

# Depends: what dpkg-shlibdeps finds in the package's own binaries, then the X11
# libraries the framework opens at run time.
elf_files=()
while IFS= read -r -d '' file; do
    [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] && elf_files+=("${file#"$work/"}")
done < <(find "$root" -type f -print0 | LC_ALL=C sort -z)
mkdir -p "$work/debian"
cp "$repo_root/packaging/debian/control" "$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O "${elf_files[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
check_field Depends "$shlibs, libx11-6, libxext6"
check_field Recommends "xdg-utils, libxcursor1, libxinerama1, libxrandr2, libxss1, libjack-jackd2-0 | libjack-0.125"

# Each library named by hand must be one the binaries really open by name.
for soname in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXss.so.1 libjack.so.0; do
    found=false
    for file in "${elf_files[@]}"; do
        grep -qaF "$soname" "$work/$file" && { found=true; break; }
    done
    $found && pass "a binary opens $soname" || fail "no binary names $soname: packaging/debian/control depends on it for nothing"
done

echo "== the binaries are the build tree's, stripped"
artefacts="$build_dir/Plovex_artefacts/Release"
while read -r built packaged options; do
    # shellcheck disable=SC2086
    strip $options -o "$work/stripped" "$built"
    if cmp -s "$work/stripped" "$root/$packaged"; then
        pass "/$packaged"
    else
        fail "/$packaged is not $built stripped"
    fi
    if readelf -S "$root/$packaged" | grep -q '\.debug_\|\.symtab'; then
        fail "/$packaged keeps symbols or debugging information"
    fi
    if ldd "$root/$packaged" | grep -q 'not found'; then
        ldd "$root/$packaged" >&2
        fail "/$packaged needs a library this system does not have"
    fi
done <<EOF
$artefacts/VST3/Plovex.vst3/Contents/x86_64-linux/Plovex.so usr/lib/vst3/Plovex.vst3/Contents/x86_64-linux/Plovex.so --remove-section=.comment --remove-section=.note --strip-unneeded
$artefacts/LV2/Plovex.lv2/libPlovex.so usr/lib/lv2/Plovex.lv2/libPlovex.so --remove-section=.comment --remove-section=.note --strip-unneeded
$artefacts/Standalone/Plovex usr/bin/Plovex --remove-section=.comment --remove-section=.note
$build_dir/tools/render/plovex-render usr/bin/plovex-render --remove-section=.comment --remove-section=.note
EOF
if [[ "$("$root/usr/bin/plovex-render" --version 2>&1)" == *"$version"* ]]; then
    pass "the packaged plovex-render runs: $("$root/usr/bin/plovex-render" --version 2>&1)"
else
    fail "the packaged plovex-render --version says '$("$root/usr/bin/plovex-render" --version 2>&1)'"
fi
cmp -s "$repo_root/docs/Plovex.pdf" "$root/usr/share/doc/plovex/Plovex.pdf" \
    && pass "the manual is docs/Plovex.pdf" || fail "/usr/share/doc/plovex/Plovex.pdf is not docs/Plovex.pdf"

echo "== lintian"
# Errors and warnings fail; the package needs no overrides.
if lintian --fail-on error,warning --show-overrides --no-tag-display-limit "$deb"; then
    pass "lintian: no error, no warning"
else
    fail "lintian"
fi

echo "== desktop entry, AppStream data, manual pages"
desktop-file-validate "$root/usr/share/applications/com.quillmere.plovex.desktop" \
    && pass "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.quillmere.plovex.metainfo.xml" \
    && pass "appstreamcli validate --no-net" || fail "appstreamcli validate --no-net"
for page in Plovex plovex-render; do
    file="$root/usr/share/man/man1/$page.1.gz"
    if LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$file" > "$work/page.txt" 2> "$work/page.err" \
        && [[ ! -s "$work/page.err" ]] \
        && sed 's/.\x08//g' "$work/page.txt" > "$work/page.plain" \
        && grep -q "^NAME" "$work/page.plain" && grep -q "^SYNOPSIS" "$work/page.plain"; then
        pass "man -l $page.1.gz ($(wc -l < "$work/page.plain") lines)"
    else
        cat "$work/page.err" >&2
        fail "man -l $page.1.gz"
    fi
done

echo "== the hosting tests on the package's plug-ins"
if PLOVEX_PACKAGE_ROOT="$root" \
   PLOVEX_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Plovex.vst3" \
   PLOVEX_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Plovex.lv2" \
   "$hosting_tests" --gtest_brief=1 \
       --gtest_filter='PackagedPlovex.*:*HostedPlovex*:*HostedEditor.OpensAtItsDesignSizeAndAtTheChosenScale*'; then
    pass "the package's VST3 and LV2 load and play; its manual opens"
else
    fail "the hosting tests on the package's plug-ins"
fi

echo
if (( failures > 0 )); then
    echo "package test: $failures check(s) failed" >&2
    exit 1
fi
echo "package test: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, passes every check"
