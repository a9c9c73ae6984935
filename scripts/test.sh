#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: Linux unit and
# end-to-end tests, the unit tests again under ASan and UBSan, the Windows
# cross build with its tests under Wine, and a short run of every fuzz target.
# Usage: scripts/test.sh [linux|asan|windows|fuzz ...]   (default: all four)
# Environment: QUILLVANE_TEST_FUZZ_RUNS (executions per fuzz target, default
# 100000, always from the same seed so that a run repeats).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test

stages=("$@")
if ((${#stages[@]} == 0)); then stages=(linux asan windows fuzz); fi
jobs="${QUILLVANE_JOBS:-$(nproc)}"

# Wine keeps its prefix outside the build trees so that it is created once.
export QUILL_WINEPREFIX="${QUILL_WINEPREFIX:-$HOME/.cache/quillvane/wineprefix}"

run_stage() {
    local preset="$1"
    echo "==> ${preset}: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "==> ${preset}: test"
    if [[ "$preset" == windows ]]; then
        # Wine wants a display even for console programs that touch user32.
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset "$preset"
        # The engine double's summary of every end-to-end run (live objects and
        # calls off the main thread must be 0; the tests check it).
        grep -h '^engine double: ' "build/${preset}/Testing/Temporary/LastTest.log" || true
    else
        ctest --preset "$preset"
    fi
}

for stage in "${stages[@]}"; do
    case "$stage" in
        linux) run_stage linux-test ;;
        asan) run_stage asan ;;
        windows) run_stage windows ;;
        fuzz)
            QUILLVANE_FUZZ_SEED="${QUILLVANE_FUZZ_SEED:-1}" QUILLVANE_FUZZ_JOBS="$jobs" \
                bash scripts/fuzz.sh "${QUILLVANE_TEST_FUZZ_RUNS:-100000}"
            ;;
        *) echo "unknown stage: $stage" >&2; exit 2 ;;
    esac
done
