#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: Linux unit and
# end-to-end tests, the start-up, bridge and commands suites of both Linux
# engines again in a Wayland session (a headless weston, with and without
# Xwayland), the unit tests again under ASan and UBSan, the Windows cross build
# with its tests under Wine, and a short run of every fuzz target.
# Usage: scripts/test.sh [linux|wayland|asan|windows|fuzz ...]   (default: all five)
# Environment: QUILLVANE_TEST_FUZZ_RUNS (executions per fuzz target, default
# 100000, always from the same seed so that a run repeats).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test

stages=("$@")
if ((${#stages[@]} == 0)); then stages=(linux wayland asan windows fuzz); fi
jobs="${QUILLVANE_JOBS:-$(nproc)}"

# Wine keeps its prefix outside the build trees so that it is created once.
export QUILL_WINEPREFIX="${QUILL_WINEPREFIX:-$HOME/.cache/quillvane/wineprefix}"

# run_stage PRESET [TEST_PRESET]: builds the preset's tree (nothing to do when
# an earlier stage built it) and runs the test preset, the same name by default.
run_stage() {
    local preset="$1" tests="${2:-$1}"
    echo "==> ${preset}: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "==> ${tests}: test"
    if [[ "$preset" == windows ]]; then
        # Wine wants a display even for console programs that touch user32.
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset "$preset"
        # The engine double's summary of every end-to-end run (live objects and
        # calls off the main thread must be 0; the tests check it).
        grep -h '^engine double: ' "build/${preset}/Testing/Temporary/LastTest.log" || true
    else
        ctest --preset "$tests"
    fi
}

for stage in "${stages[@]}"; do
    case "$stage" in
        linux) run_stage linux-test ;;
        # The linux-test build's Wayland runs (ctest label `wayland`).
        wayland) run_stage linux-test wayland ;;
        asan) run_stage asan ;;
        windows) run_stage windows ;;
        fuzz)
            QUILLVANE_FUZZ_SEED="${QUILLVANE_FUZZ_SEED:-1}" QUILLVANE_FUZZ_JOBS="$jobs" \
                bash scripts/fuzz.sh "${QUILLVANE_TEST_FUZZ_RUNS:-100000}"
            ;;
        *) echo "unknown stage: $stage" >&2; exit 2 ;;
    esac
done
