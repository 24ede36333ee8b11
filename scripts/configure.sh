# Sourced by play.sh and test.sh: configure_preset PRESET [cmake options]
# runs "cmake --preset PRESET". The presets build with Ninja; a build folder
# that an older checkout configured for make is configured afresh (its cache
# and CMake's files only; what was built is rebuilt) rather than refused.
configure_preset() {
    local preset=$1 dir
    shift
    dir=$(sed -n "/\"name\": \"$preset\"/,/binaryDir/ s/.*\"binaryDir\": \"\${sourceDir}\/\([^\"]*\)\".*/\1/p" CMakePresets.json | head -n 1)
    if [ -n "$dir" ] && [ -f "$dir/CMakeCache.txt" ] &&
        ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake --preset "$preset" "$@"
}
