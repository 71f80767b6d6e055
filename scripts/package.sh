#!/usr/bin/env bash
# Builds the Debian package of Plovex, plovex_<version>_<architecture>.deb, from the
# Release build tree: the VST3 in /usr/lib/vst3, the LV2 in /usr/lib/lv2, the
# Standalone program and plovex-render in /usr/bin with their manual pages, the
# Standalone's desktop entry, icons and AppStream data, the user manual, the
# licences and the changelog in /usr/share/doc/plovex.
#
#   scripts/package.sh                  set up, build what the package holds, package it
#   scripts/package.sh --no-build       package the build tree as it is (the test suite
#                                       does this after its own build)
#   scripts/package.sh -o DIR           write the package into DIR (default: the
#                                       repository's root folder)
#
# Then: apt install ./plovex_3.0.0_amd64.deb
#
# The package is made the way Debian's own tools make one, without a source
# package: the files are staged by the build's install rules (component
# "plovex"), binaries are stripped, manual pages and the changelog compressed,
# dependencies computed by dpkg-shlibdeps, the control file written by
# dpkg-gencontrol and the package built by dpkg-deb, files owned by root. Every
# time stamp is the last commit's (SOURCE_DATE_EPOCH), so the same sources and
# build give the same package.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo_root/scripts/phases.sh"
build_dir="${PLOVEX_BUILD_DIR:-$repo_root/build}"
jobs="${PLOVEX_JOBS:-2}"
packaging="$repo_root/packaging"
out_dir="$repo_root"
build=true

usage="usage: scripts/package.sh [--no-build] [-o DIR]"
while (( $# > 0 )); do
    case "$1" in
        --no-build) build=false ;;
        -o|--output-dir)
            (( $# > 1 )) || { echo "package: $1 needs a folder" >&2; echo "$usage" >&2; exit 2; }
            out_dir="$2"; shift ;;
        -h|--help) echo "$usage"; exit 0 ;;
        *) echo "package: unknown argument '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    esac
    shift
done

if $build; then
    bash "$repo_root/scripts/setup.sh"
    echo "package: configuring $build_dir"
    cmake -S "$repo_root" -B "$build_dir" $(cmake_generator "$build_dir") -DCMAKE_BUILD_TYPE=Release >/dev/null
    echo "package: building what the package holds (a first build takes several minutes)"
    cmake --build "$build_dir" -j "$jobs" \
        --target Plovex_VST3 Plovex_VST3_presets Plovex_LV2 Plovex_Standalone plovex-render plovex_render_man_page
fi

for tool in dpkg-deb dpkg-shlibdeps dpkg-gencontrol dpkg-parsechangelog strip gzip; do
    command -v "$tool" >/dev/null 2>&1 || { echo "package: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -f "$build_dir/CMakeCache.txt" ]] || { echo "package: $build_dir is not a build tree; run without --no-build" >&2; exit 1; }
grep -q '^CMAKE_BUILD_TYPE:.*=Release$' "$build_dir/CMakeCache.txt" \
    || { echo "package: $build_dir is not a Release build" >&2; exit 1; }

# The package's version is the project's, and the changelog must say so.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
changelog_version="$(dpkg-parsechangelog -l "$packaging/debian/changelog" -S Version)"
if [[ "$version" != "$changelog_version" ]]; then
    echo "package: the project is $version but packaging/debian/changelog's latest entry is $changelog_version" >&2
    exit 1
fi
architecture="$(dpkg --print-architecture)"
deb="$out_dir/plovex_${version}_${architecture}.deb"

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    SOURCE_DATE_EPOCH="$(git -C "$repo_root" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# dpkg-gencontrol and dpkg-shlibdeps work in a package's source folder: a minimal
# one, with the package's files staged in debian/plovex as debhelper would.
mkdir -p "$work/debian"
cp "$packaging/debian/control" "$packaging/debian/changelog" "$work/debian/"
stage="$work/debian/plovex"

echo "package: staging the files"
DESTDIR="$stage" cmake --install "$build_dir" --component plovex --prefix /usr >/dev/null

for required in usr/lib/vst3/Plovex.vst3 usr/share/vst3/presets/Quillmere/Plovex/Default.vstpreset usr/lib/lv2/Plovex.lv2/manifest.ttl usr/bin/Plovex usr/bin/plovex-render \
                usr/share/man/man1/plovex-render.1 usr/share/doc/plovex/Plovex.pdf; do
    [[ -e "$stage/$required" ]] || { echo "package: the build tree has no /$required; build it first (run without --no-build)" >&2; exit 1; }
done

docs="$stage/usr/share/doc/plovex"
gzip -9n -c "$packaging/debian/changelog" > "$docs/changelog.gz"
find "$stage/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +

# Strip as dh_strip does: no symbols the program does not need, no compiler notes.
# The plug-ins keep the dynamic symbols their hosts look up.
elf_files=()
while IFS= read -r -d '' file; do
    if [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]]; then
        elf_files+=("$file")
        case "$file" in
            *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
            *) strip --remove-section=.comment --remove-section=.note "$file" ;;
        esac
    fi
done < <(find "$stage" -type f -print0 | LC_ALL=C sort -z)

# Folders and programs 0755, everything else (the plug-ins' shared objects too) 0644.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

echo "package: computing dependencies"
(cd "$work" && dpkg-shlibdeps -Tdebian/plovex.substvars "${elf_files[@]#"$work/"}")

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
(cd "$work" && dpkg-gencontrol -pplovex -Pdebian/plovex -Tdebian/plovex.substvars -fdebian/files)

find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out_dir"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
