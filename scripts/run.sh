#!/usr/bin/env bash
# Sets up what is missing, builds the Linux client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"
exec ./build/linux/src/quillvane
