#!/usr/bin/env bash
# Runs an Ardour Lua script headless (ardour7-lua) with the built LV2 bundle and a
# home and session folder of its own; exit 77 (skipped) where Ardour is not
# installed.
#
#   run-in-ardour.sh BUNDLE_PARENT_FOLDER SCRIPT
set -uo pipefail

command -v ardour7-lua >/dev/null 2>&1 || { echo "run-in-ardour: ardour7-lua is not installed"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

HOME="$scratch" LV2_PATH="$1:/usr/lib/lv2" PLOVEX_ARDOUR_SESSION="$scratch/session" ardour7-lua "$2"
