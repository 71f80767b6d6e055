#!/usr/bin/env bash
# Validates the built LV2 bundle's Turtle against LV2's own schemas
# (lv2_validate, Debian's lv2-dev, with sord_validate from sordi). Fails on any
# error or warning about the bundle, or when the validator cannot run.
#
#   validate-bundle.sh LV2_VALIDATE BUNDLE_FOLDER
set -euo pipefail

validate="$1"
bundle="$2"

shopt -s nullglob
files=("$bundle"/*.ttl)
if (( ${#files[@]} == 0 )); then
    echo "validate-bundle: no Turtle in $bundle" >&2
    exit 1
fi

status=0
report=$("$validate" "${files[@]}" 2>&1) || status=$?
echo "$report"

# The validator mentions the one file of LV2's own that it skips; anything else it
# says about errors or warnings is about us.
problems=$(grep -iE "error|warning" <<<"$report" | grep -vE "^Found 0 errors among" || true)

if (( status != 0 )) || [[ -n "$problems" ]] || ! grep -qE "^Found 0 errors among" <<<"$report"; then
    echo "validate-bundle: the bundle does not validate" >&2
    exit 1
fi
