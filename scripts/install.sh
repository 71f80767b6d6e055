#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the release plug-ins and installs them for
# the current user: VST3 into ~/.vst3 (its factory presets as preset files into
# ~/.vst3/presets/Quillmere/Plovex), LV2 into ~/.lv2, the Standalone program
# and the command-line renderer plovex-render into ~/.local/bin and the user
# manual (docs/Plovex.pdf, kept current by the test suite) into
# ~/.local/share/Quillmere/Manuals, where "Open Manual..." looks for it.
# Re-running it is quick when nothing changed.
#
#   scripts/install.sh
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo_root/scripts/phases.sh"
build_dir="${PLOVEX_BUILD_DIR:-$repo_root/build}"
jobs="${PLOVEX_JOBS:-2}"

phase "packages and font" bash "$repo_root/scripts/setup.sh"

echo "install: configuring $build_dir"
cmake -S "$repo_root" -B "$build_dir" $(cmake_generator "$build_dir") -DCMAKE_BUILD_TYPE=Release >/dev/null

echo "install: building the plug-ins and plovex-render (a first build takes several minutes)"
phase "build: plug-ins and plovex-render" \
    cmake --build "$build_dir" -j "$jobs" --target Plovex_VST3 Plovex_LV2 Plovex_Standalone plovex-render

artefacts="$build_dir/Plovex_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
manual_dir="$HOME/.local/share/Quillmere/Manuals"
presets_dir="$vst3_dir/presets/Quillmere/Plovex"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir" "$manual_dir" "$presets_dir"

# Replace whole bundles so that no file of an older build stays behind.
rm -rf "$vst3_dir/Plovex.vst3" "$lv2_dir/Plovex.lv2"
cp -R "$artefacts/VST3/Plovex.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Plovex.lv2" "$lv2_dir/"
install -m 0755 "$artefacts/Standalone/Plovex" "$bin_dir/Plovex"
install -m 0755 "$build_dir/tools/render/plovex-render" "$bin_dir/plovex-render"
install -m 0644 "$repo_root/docs/Plovex.pdf" "$manual_dir/Plovex.pdf"
# Only the factory presets' own files are replaced: a user's presets beside them stay.
install -m 0644 "$artefacts/VST3 Presets/"*.vstpreset "$presets_dir/"

echo
echo "Installed Plovex 3.0.0:"
echo "  VST3        $vst3_dir/Plovex.vst3"
echo "  Presets     $presets_dir (the factory presets, for hosts that browse preset files)"
echo "  LV2         $lv2_dir/Plovex.lv2"
echo "  Standalone  $bin_dir/Plovex"
echo "  Renderer    $bin_dir/plovex-render"
echo "  Manual      $manual_dir/Plovex.pdf"
case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "  (add $bin_dir to your PATH to start the Standalone program as 'Plovex' and the renderer as 'plovex-render')" ;;
esac
