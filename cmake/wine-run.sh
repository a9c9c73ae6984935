#!/usr/bin/env bash
# Runs a Windows test binary under Wine with a prefix of the build's own.
set -euo pipefail
: "${WINEPREFIX:=${QUILL_WINEPREFIX:-$HOME/.cache/quillvane/wineprefix}}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
mkdir -p "$(dirname "$WINEPREFIX")"
exec wine "$@"
