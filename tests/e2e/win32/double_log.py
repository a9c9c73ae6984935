"""Waiting on the engine double's call log. The log is a file, and nothing tells
when a line is written to it, so it is polled, up to a generous limit."""

import time

# How often the log is read again: no time of its own to wait for, only a poll.
POLL_SECONDS = 0.1


def wait_until(condition, what, ended=lambda: False, limit=120):
    """Polls until `condition()` holds (True) or `ended()` does first (False, as when
    the client has ended); fails with "never: <what>" after `limit` seconds."""
    deadline = time.monotonic() + limit
    while not condition():
        if ended():
            return False
        if time.monotonic() > deadline:
            raise AssertionError("never: " + what)
        time.sleep(POLL_SECONDS)
    return True
