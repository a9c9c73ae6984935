#!/usr/bin/env bash
# Builds what the benchmarks need and prints one table of every figure against
# the engine's floor (docs/performance.md). Not a test: figures depend on the
# machine and its load. Takes a few minutes.
# Usage: scripts/bench.sh                 everything
#        QUILLVANE_BENCH_RUNS=N           start-up runs per program (default 10)
#        QUILLVANE_BENCH_REPEAT=N         run the engine, start-up and recovery parts N times
#                                         (default 1); the table shows the median run
#        QUILLVANE_BENCH_SKIP_CHROMIUM=1  leave out the Chromium engine's rows
#        QUILLVANE_BENCH_SKIP_EXE=1       leave out the Windows executable's size
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
jobs="${QUILLVANE_JOBS:-$(nproc)}"
build=build/bench
results="$build/results"

echo "==> building the bench preset"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
rm -rf "$results"
mkdir -p "$results"
echo "load before: $(uptime)" | tee "$results/load.txt"

screen=(-s "-screen 0 1920x1080x24")
repeat="${QUILLVANE_BENCH_REPEAT:-1}"
chromium=1
if [[ -n "${QUILLVANE_BENCH_SKIP_CHROMIUM:-}" ]] ||
    ! command -v "${QUILLVANE_CHROMIUM:-chromium}" >/dev/null; then
    chromium=""
    echo "(no Chromium: its rows are left out)"
fi
# Small calls and calls in flight on Chromium, as the page makes them and on each
# route, and its large results; its events are not among its goals.
chromium_scenarios=pageSmall,pageInFlight,httpHostOnly,postedSmall,postedHostOnly,postedInFlight
chromium_scenarios+=,bytesChannel,bytesHttp,jsonHttp,jsonChannel
for run in $(seq 1 "$repeat"); do
    suffix=""
    [[ "$repeat" -gt 1 ]] && suffix=".$run" && echo "==> run $run of $repeat"
    echo "==> bridge in the engine (small calls, calls in flight, the do-nothing host, large results, events)"
    xvfb-run -a "${screen[@]}" python3 bench/bridge_page_bench.py "$build/bench/bridge_bench_host" \
        --out "$results/page$suffix.json"
    if [[ -n "$chromium" ]]; then
        echo "==> bridge on the Chromium engine (small calls, calls in flight)"
        xvfb-run -a "${screen[@]}" python3 bench/bridge_page_bench.py --engine chromium \
            "$build/bench/bridge_bench_host" --only "$chromium_scenarios" \
            --out "$results/page-chromium$suffix.json"
    fi

    echo "==> start-up and memory against a bare WebKitGTK window"
    xvfb-run -a "${screen[@]}" python3 bench/startup_bench.py --client "$build/src/quillvane" \
        --bare "$build/bench/bare_webview" --runs "${QUILLVANE_BENCH_RUNS:-10}" \
        --out "$results/startup$suffix.json" >/dev/null
    if [[ -n "$chromium" ]]; then
        echo "==> start-up against a bare Chromium app window; the client's own memory"
        xvfb-run -a "${screen[@]}" python3 bench/startup_bench.py --engine chromium \
            --client "$build/src/quillvane" --bare "$build/bench/bare_chromium" \
            --runs "${QUILLVANE_BENCH_RUNS:-10}" --out "$results/startup-chromium$suffix.json" \
            >/dev/null
    fi

    echo "==> renderer loss: the renderer killed until the page's bootstrap value again, against a cold start"
    xvfb-run -a "${screen[@]}" python3 bench/recovery_bench.py --client "$build/src/quillvane" \
        --out "$results/recovery$suffix.json" >/dev/null
    if [[ -n "$chromium" ]]; then
        xvfb-run -a "${screen[@]}" python3 bench/recovery_bench.py --engine chromium \
            --client "$build/src/quillvane" --out "$results/recovery-chromium$suffix.json" \
            >/dev/null
    fi
done

echo "==> host-side cost without the engine (Google Benchmark)"
"$build/bench/bridge_dispatch_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/dispatch.json" \
    --benchmark_out_format=json >/dev/null

if [[ -z "${QUILLVANE_BENCH_SKIP_EXE:-}" ]]; then
    echo "==> Windows executable size (cross build of the windows preset's quillvane.exe)"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$jobs" --target quillvane >"$build/windows.log" 2>&1 ||
        { cat "$build/windows.log"; exit 1; }
    x86_64-w64-mingw32-strip -o "$results/quillvane-stripped.exe" build/windows/src/quillvane.exe
    printf '{"bytes": %d}\n' "$(stat -c %s "$results/quillvane-stripped.exe")" >"$results/exe.json"
fi
echo "load after: $(uptime)" | tee -a "$results/load.txt"

echo
python3 bench/report.py "$results"
