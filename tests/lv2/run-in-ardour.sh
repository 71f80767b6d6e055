#!/usr/bin/env bash
# Runs an Ardour Lua script headless (ardour7-lua) with the built LV2 bundle and a
# home and session folder of its own; exit 77 (skipped) where Ardour is not
# installed. Given a VST3 bundle too, Ardour finds it in that home's ~/.vst3,
# indexed by Ardour's own scanner (exit 77 where Ardour has no VST3 support).
# Ardour's warnings about the plug-in fail the run.
#
#   run-in-ardour.sh BUNDLE_PARENT_FOLDER SCRIPT [VST3_BUNDLE]
set -uo pipefail

command -v ardour7-lua >/dev/null 2>&1 || { echo "run-in-ardour: ardour7-lua is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ $# -ge 3 ]; then
    # ardour7-lua is a wrapper that runs Ardour's own luasession from its library folder.
    libdir=$(sed -n 's|^exec \(.*\)/luasession.*|\1|p' "$(command -v ardour7-lua)")
    scanner="${libdir:-/usr/lib/ardour7}/ardour-vst3-scanner"
    [ -x "$scanner" ] || { echo "run-in-ardour: this Ardour has no VST3 scanner (no VST3 support)"; exit 77; }

    bundle=$(cd "$3" && pwd -P) || { echo "run-in-ardour: no VST3 bundle at $3"; exit 1; }
    mkdir -p "$scratch/.vst3"
    ln -s "$bundle" "$scratch/.vst3/"
    HOME="$scratch" LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -q "$scratch/.vst3/$(basename "$bundle")" ||
        { echo "run-in-ardour: Ardour's scanner could not index $bundle"; exit 1; }
fi

HOME="$scratch" LV2_PATH="$1:/usr/lib/lv2" PLOVEX_ARDOUR_SESSION="$scratch/session" ardour7-lua "$2" 2>&1 |
    tee "$scratch/ardour.log"
status=${PIPESTATUS[0]}

# Messages Ardour prints when a plug-in misbehaves towards it.
if grep -E "Error writing from plugin to UI|property change for property with no control" "$scratch/ardour.log"; then
    echo "run-in-ardour: Ardour warned about the plug-in"
    exit 1
fi
exit "$status"
