#!/bin/sh
# Runs a command in a Wayland session of its own: a headless weston (no output
# device, no input) on a socket of its own, with Xwayland on request. The
# command sees WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland as in a desktop's
# Wayland session, and DISPLAY only with --xwayland (Xwayland's display).
# Usage: wayland_session.sh [--xwayland] command [argument ...]
set -eu

xwayland=
if [ "${1:-}" = --xwayland ]; then
    xwayland=--xwayland
    shift
fi

# The compositor's runtime folder: its socket, and the weston log.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-wayland-XXXXXX")
socket=quillvane-wayland
log="$runtime/weston.log"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
    --width=1920 --height=1080 --idle-time=0 $xwayland >"$log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; rm -rf "$runtime"' EXIT
trap 'exit 143' TERM INT

# Ready when its socket is there and, with Xwayland, when it has said which X
# display it listens on (Xwayland itself starts with the first X client).
ready() {
    [ -S "$runtime/$socket" ] || return 1
    [ -z "$xwayland" ] || grep -q 'xserver listening on display' "$log"
}
tries=0
until ready; do
    if ! kill -0 "$weston" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "wayland_session.sh: weston did not come up; its log:" >&2
        cat "$log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland
unset DISPLAY
if [ -n "$xwayland" ]; then
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
    export DISPLAY
fi
status=0
"$@" || status=$?
exit "$status"
