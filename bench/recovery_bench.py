"""Renderer-loss recovery time of the client against its own cold start of the
same page, on one engine (--engine): each run starts the client with the page of
bench/startup_bench.py, times the start until the page's first inline script has
seen QUILLVANE_SERVER and reached the fixture server (the cold start), lets the
page settle, kills the page's renderer processes with SIGKILL and times the kill
until that script reports again (the recovery). Runs start a client each, so that
every kill is the first of its client's recovery bound."""

import json
import os
import signal
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import FixtureServer, renderers, wait_until  # noqa: E402
from startup_bench import (client_arguments, client_environment, percentile,  # noqa: E402
                           timed_start)

# The page reloads itself once after its first report; the kill comes after that.
REPORTS_BEFORE_KILL = 2


def one_run(command, server, env, chromium):
    """(cold start ms, recovery ms) of one client."""
    before = len(server.reports)

    def recovery(process):
        server.wait_reports(before + REPORTS_BEFORE_KILL, timeout=60)
        time.sleep(1.0)  # let the load settle, as the start-up bench does before memory
        victims = wait_until(lambda: renderers(process.pid, chromium), 30,
                             what="a renderer process")
        seen = len(server.reports)
        killed = time.monotonic()
        for pid in victims:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server.wait_reports(seen + 1, timeout=60)
        recovered = time.monotonic() - killed
        time.sleep(0.5)  # the recovered page's own reload, if any, before the end
        return recovered * 1000.0

    return timed_start(command, server, env, recovery)


def main():
    args = client_arguments(runs=5).parse_args()
    env = client_environment(args.engine)
    chromium = args.engine == "chromium"
    cold, recovery = [], []
    with FixtureServer("startup", index="index.html") as server:
        one_run([args.client], server, env, chromium)  # warm-up: cold caches
        for _ in range(args.runs):
            cold_ms, recovery_ms = one_run([args.client], server, env, chromium)
            cold.append(cold_ms)
            recovery.append(recovery_ms)

    if args.out:
        with open(args.out, "w") as f:
            json.dump({"engine": args.engine, "coldMs": cold, "recoveryMs": recovery}, f)
    ratio = statistics.median(recovery) / statistics.median(cold)
    print(f"renderer loss on {args.engine} ({args.runs} runs)   median     p90   ratio")
    print(f"  cold start to bootstrap value   {statistics.median(cold):7.1f} ms "
          f"{percentile(cold, .9):7.1f}")
    print(f"  kill to bootstrap value again   {statistics.median(recovery):7.1f} ms "
          f"{percentile(recovery, .9):7.1f}   {ratio:.3f}x  (goal <= 1.50x)")


if __name__ == "__main__":
    main()
