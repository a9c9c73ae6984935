#!/usr/bin/env python3
"""A browser that fails in one chosen way (FAKE_BROWSER_FAILURE), speaking just
enough of the DevTools pipe (commands on fd 3, replies and events on fd 4, each
message ended by a NUL byte) to get the client's start-up to the failing step:

- "exit": exits with status 1 at once;
- "signal": is killed by SIGSEGV at once;
- "exit-in-setup": exits with status 3 when the page's session is first set up;
- "refuse-binding": refuses the page's Runtime.addBinding and waits.

With FAKE_BROWSER_STARTS set, each start first appends a line to that file with
its parent's pid and what it inherited of the client's hand-off variable."""

import json
import os
import signal
import sys

FAILURE = os.environ.get("FAKE_BROWSER_FAILURE", "")
TARGET = "FAKE-TARGET"
SESSION = "FAKE-SESSION"


def messages():
    pending = b""
    while True:
        chunk = os.read(3, 65536)
        if not chunk:
            return
        pending += chunk
        while b"\0" in pending:
            text, pending = pending.split(b"\0", 1)
            yield json.loads(text)


def write(message):
    os.write(4, json.dumps(message).encode() + b"\0")


def main():
    starts = os.environ.get("FAKE_BROWSER_STARTS")
    if starts:
        with open(starts, "a", encoding="utf-8") as f:
            f.write(f"parent {os.getppid()} hand-off {os.environ.get('QUILLVANE_EARLY_BROWSER')}\n")
    if FAILURE == "exit":
        sys.exit(1)
    if FAILURE == "signal":
        os.kill(os.getpid(), signal.SIGSEGV)
    for command in messages():
        method, session = command["method"], command.get("sessionId", "")
        if session == SESSION and FAILURE == "exit-in-setup":
            sys.exit(3)
        if method == "Runtime.addBinding" and FAILURE == "refuse-binding":
            write({"id": command["id"], "sessionId": session,
                   "error": {"code": -32000, "message": "Cannot add binding"}})
            continue
        result = {}
        if method == "Target.attachToTarget":
            result = {"sessionId": SESSION}
        elif method == "Browser.getWindowForTarget":
            result = {"windowId": 1, "bounds": {"left": 0, "top": 0, "width": 1180,
                                                "height": 800, "windowState": "normal"}}
        reply = {"id": command["id"], "result": result}
        if session:
            reply["sessionId"] = session
        write(reply)
        if method == "Target.setDiscoverTargets":
            write({"method": "Target.targetCreated",
                   "params": {"targetInfo": {"targetId": TARGET, "type": "page",
                                             "url": "data:text/html,"}}})


if __name__ == "__main__":
    main()
