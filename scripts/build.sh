# shellcheck shell=bash
# Sourced by ./play and ./test: configure and build one CMake preset.
# Usage: burrow_build PRESET [cmake --build arguments...]

burrow_jobs() { nproc 2>/dev/null || echo 2; }

# The binary directory of a preset; keep in step with CMakePresets.json.
burrow_binary_dir() {
    local preset="$1"
    case "$preset" in
        asan-ubsan) echo build/asan ;;
        *) echo "build/$preset" ;;
    esac
}

burrow_build() {
    local preset="$1"
    shift
    local dir
    dir="$(burrow_binary_dir "$preset")"
    local gen=() cached=""
    # The presets ask for Ninja; without it a fresh tree uses Makefiles, and a
    # tree keeps the generator it was made with.
    if [[ -f "$dir/CMakeCache.txt" ]]; then
        cached="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")"
    fi
    if [[ -n "$cached" ]]; then
        gen=(-G "$cached")
    elif ! command -v ninja >/dev/null 2>&1; then
        gen=(-G "Unix Makefiles")
    fi
    mkdir -p "$dir"
    local log="$dir/configure.log"
    echo "== configure $preset ($dir)"
    if ! cmake --preset "$preset" "${gen[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        echo "== configure of $preset failed (log: $log)" >&2
        return 1
    fi
    # Keep CMake's own warnings in sight even though the status chatter is hidden.
    if grep -q 'CMake \(Warning\|Deprecation\)' "$log"; then cat "$log"; fi
    echo "== build $preset ($dir)"
    if ! cmake --build "$dir" -j "$(burrow_jobs)" "$@"; then
        echo "== build of $preset failed" >&2
        return 1
    fi
}
