#!/usr/bin/env bash
# Builds the benchmark preset and prints every benchmark's table. Not a test:
# figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
build=build/bench

echo "== start-up and memory against a bare WebKitGTK window"
xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/startup_bench.py \
    --client "$build/src/quillvane" --bare "$build/bench/bare_webview" --runs "${QUILLVANE_BENCH_RUNS:-10}"

echo "== bridge small-call round trip against the engine's floor"
xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/bridge_roundtrip.py \
    "$build/bench/bridge_roundtrip_host"

echo "== bridge host-side cost of a small call (no engine)"
"$build/bench/bridge_dispatch_bench"
