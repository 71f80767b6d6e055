# Sourced by the build and test scripts: runs named phases, and prints how long each
# took when the script ends (whether it succeeded or not).

plovex_phase_lines=()
plovex_phase_origin=$SECONDS

# phase NAME COMMAND [ARGUMENTS...]: runs the command as one phase.
phase() {
    local name="$1" start=$SECONDS status=0
    shift
    "$@" || status=$?
    plovex_phase_lines+=("$(printf '  %-32s %6d s%s' "$name" $((SECONDS - start)) \
                            "$( ((status == 0)) || echo "  (failed, exit $status)")")")
    return $status
}

plovex_print_phases() {
    ((${#plovex_phase_lines[@]} > 0)) || return 0
    echo "time by phase:"
    printf '%s\n' "${plovex_phase_lines[@]}"
    printf '  %-32s %6d s\n' "total" $((SECONDS - plovex_phase_origin))
}
trap plovex_print_phases EXIT

# cmake_generator DIR: Ninja for a new build tree (it starts a target's compiles
# while the libraries it links are still linking); a tree keeps the generator it
# was made with.
cmake_generator() {
    if [[ ! -f "$1/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
        echo "-G Ninja"
    fi
}
