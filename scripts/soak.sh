#!/usr/bin/env bash
# Soak run of the Linux client, on demand (not in CI): many calls over both
# transports with events, channel fetches and reloads, reporting the host's
# memory before and after and any call that got no reply.
# Usage: scripts/soak.sh [calls] [reloads]   (default: 1000000 calls, 1000 reloads)
# Builds the linux-test preset first; more options: tests/soak/soak.py --help.
set -euo pipefail
cd "$(dirname "$0")/.."

calls="${1:-1000000}"
reloads="${2:-1000}"
shift $(($# > 2 ? 2 : $#))

bash scripts/setup.sh test
cmake --preset linux-test >/dev/null
cmake --build --preset linux-test -j "${QUILLVANE_JOBS:-2}" --target quillvane
export QUILLVANE_CLIENT="$PWD/build/linux-test/src/quillvane"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    python3 tests/soak/soak.py --calls "$calls" --reloads "$reloads" "$@"
