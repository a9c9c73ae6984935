#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16 with libc++, ASan and UBSan) and runs
# each for a set number of executions, starting from its seed corpus in
# tests/fuzz/corpus/<target>/. New inputs the fuzzer finds go to a scratch copy,
# so the committed seeds stay small; a crash, leak or sanitizer report stops the
# target with the reproducer saved under build/fuzz/findings/<target>/, and the
# script fails when every target has ended.
# Usage: scripts/fuzz.sh [runs] [target ...]   (default: 10000000 runs, all targets)
# Environment: QUILLVANE_FUZZ_JOBS (build jobs, default 2),
#              QUILLVANE_FUZZ_MAX_LEN (largest input, default 65536 bytes),
#              QUILLVANE_FUZZ_SEED (fixes the fuzzer's random seed, so a run repeats),
#              QUILLVANE_FUZZ_PARALLEL (targets run at once, default: the core count).
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-10000000}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    # The longest runs first, so that targets running side by side end together.
    targets=(devtools_fuzz posted_message_fuzz command_args_fuzz http_request_fuzz event_fuzz
             page_path_fuzz channel_fuzz url_fuzz)
fi

bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${QUILLVANE_FUZZ_JOBS:-2}"

bin=build/fuzz/tests/fuzz
work=build/fuzz/work
findings=build/fuzz/findings
mkdir -p "$work" "$findings"
# Leaks are reported too; UBSan stops at its first report like ASan.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target's run; its report is printed in one piece when it ends, so that
# targets running side by side do not mix their lines.
run_target() {
    set -euo pipefail
    local target="$1" scratch="$work/$1" start=$SECONDS report
    rm -rf "$scratch"
    mkdir -p "$scratch" "$findings/$target"
    cp tests/fuzz/corpus/"$target"/* "$scratch"/
    if "$bin/$target" -runs="$runs" -max_len="${QUILLVANE_FUZZ_MAX_LEN:-65536}" \
        ${QUILLVANE_FUZZ_SEED:+-seed="$QUILLVANE_FUZZ_SEED"} \
        -artifact_prefix="$findings/$target/" -print_final_stats=1 "$scratch" \
        2>"$work/$target.log"; then
        report="$(grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" || true)"
        printf '==> %s: %s runs\n%s\n==> %s: ok in %d s\n' \
            "$target" "$runs" "$report" "$target" "$((SECONDS - start))"
    else
        {
            tail -n 60 "$work/$target.log"
            echo "==> $target: FAILED (log: $work/$target.log)"
        } >&2
        return 1
    fi
}
export -f run_target
export bin work findings runs

# Each target is one process, so they run side by side, one per core. A failing
# target does not stop the others; the script fails once all have ended.
printf '%s\n' "${targets[@]}" |
    xargs -P "${QUILLVANE_FUZZ_PARALLEL:-$(nproc)}" -I{} bash -c 'run_target "$1"' _ {} || {
    echo "==> fuzz: a target failed; reproducers are under $findings/" >&2
    exit 1
}
