#!/usr/bin/env bash
# Checks the include graph of the source folders:
#   base <- config <- shell <- {bridge, engines} <- src
# and that no engine includes another engine's folder (engines/gtk and
# engines/webview2/win32 are the desktop layers the engines build on).
# Prints each include that breaks a rule; exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

broken=0
# forbid FOLDER PATTERN...: no file under FOLDER includes a path matching PATTERN.
forbid() {
    local folder="$1"
    shift
    local pattern
    for pattern in "$@"; do
        local hits
        hits="$(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' \
            "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"${pattern}" "$folder" || true)"
        if [[ -n "$hits" ]]; then
            echo "$hits" | sed "s|\$|   <- ${folder} may not include ${pattern}|"
            broken=1
        fi
    done
}

forbid base config/ shell/ bridge/ engines/ src/
forbid config shell/ bridge/ engines/ src/
forbid shell bridge/ engines/ src/
forbid bridge engines/ src/
forbid engines src/ bridge/
forbid engines/gtk engines/chromium/ engines/webkitgtk/ engines/webview2/
forbid engines/chromium engines/webkitgtk/ engines/webview2/
forbid engines/webkitgtk engines/chromium/ engines/webview2/
forbid engines/webview2 engines/gtk/ engines/chromium/ engines/webkitgtk/
forbid engines/webview2/win32 'engines/webview2/[a-z0-9_]+\.h'

if ((broken)); then
    exit 1
fi
echo "include graph: 0 broken rules"
