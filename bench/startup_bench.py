"""Start-up time and memory of the client against a bare window of the same engine
that loads the same page: bench/bare_webview.c on WebKitGTK, bench/bare_chromium.cpp
(the browser started and driven as the client does it, without the bridge) on
Chromium (--engine chromium). On Chromium the memory is the client's own process,
without the browser's.

Time: from process start until the page's first inline script has seen
QUILLVANE_SERVER and reached the fixture server. Memory: the host process's
resident set (VmRSS) once the page has loaded. The two programs alternate run by
run so that drift on the machine hits both alike, and both use the engine renderer
that the client chooses."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import PAGE_ORIGIN, FixtureServer  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def timed_start(command, server, env, then):
    """Starts `command` and times it until the page's next report; returns that
    time in ms and what `then(process)` answers after it, and ends the process."""
    before = len(server.reports)
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        server.wait_reports(before + 1, timeout=60)
        elapsed = time.monotonic() - started
        return elapsed * 1000.0, then(process)
    finally:
        process.terminate()
        process.wait(10)


def one_run(command, server, env):
    def memory(process):
        time.sleep(1.0)  # let the load settle before reading memory
        return rss_kib(process.pid)
    before = len(server.reports)
    figures = timed_start(command, server, env, memory)
    # A time counts only for a first script that saw the value: a program that
    # loads its page before the global is in place would be timed for less work.
    seen = server.reports[before]
    if seen.get("type") != "string":
        raise SystemExit(f"{command[0]}: the page's first script did not see QUILLVANE_SERVER: {seen}")
    return figures


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def client_arguments(runs):
    """The options of a bench that starts the client: --client, --runs, --engine, --out."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--engine", choices=("webkitgtk", "chromium"), default="webkitgtk")
    parser.add_argument("--out", help="write the figures here as JSON")
    return parser


def client_environment(engine):
    """The environment of every program a bench starts: data and cache folders of
    its own, no server named, the engine asked for."""
    home = tempfile.mkdtemp(prefix="quillvane-bench-")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    env.pop("QUILLVANE_SERVER", None)
    env["QUILLVANE_ENGINE"] = engine
    # The client picks the engine's renderer for itself (engines/gtk/engine_environment.h);
    # the bare window runs with the same one, so that the two differ by our work only.
    env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
    return env


def main():
    parser = client_arguments(runs=10)
    parser.add_argument("--bare", required=True)
    args = parser.parse_args()

    env = client_environment(args.engine)
    commands = {
        "client": [args.client],
        "bare": [args.bare, PAGE_ORIGIN + "/", PAGE_ORIGIN],
    }
    results = {name: ([], []) for name in commands}
    bare_name = "bare Chromium app window" if args.engine == "chromium" else "bare WebKitGTK window"
    with FixtureServer("startup", index="index.html") as server:
        # One warm-up each: the first start pays for cold caches.
        for command in commands.values():
            one_run(command, server, env)
        for _ in range(args.runs):
            for name, command in commands.items():
                ms, rss = one_run(command, server, env)
                results[name][0].append(ms)
                results[name][1].append(rss)

    if args.out:
        with open(args.out, "w") as f:
            json.dump(dict({name: {"ms": ms, "rssKiB": rss} for name, (ms, rss) in results.items()},
                       engine=args.engine), f)
    client_ms, client_rss = results["client"]
    bare_ms, bare_rss = results["bare"]
    print(f"start-up ({args.runs} runs each)   median     p90   ratio")
    print(f"  {bare_name:23} {statistics.median(bare_ms):7.1f} ms {percentile(bare_ms, .9):7.1f}")
    print(f"  quillvane               {statistics.median(client_ms):7.1f} ms {percentile(client_ms, .9):7.1f}"
          f"   {statistics.median(client_ms) / statistics.median(bare_ms):.3f}x  (goal <= 1.05x)")
    print(f"host RSS after load        median")
    if args.engine == "chromium":
        # The bare program only drives the browser: bench/report.py sets the
        # client's own memory beside the WebKitGTK build's instead.
        print(f"  quillvane (own process) {statistics.median(client_rss) / 1024:7.1f} MiB")
        return
    print(f"  {bare_name:23} {statistics.median(bare_rss) / 1024:7.1f} MiB")
    print(f"  quillvane               {statistics.median(client_rss) / 1024:7.1f} MiB"
          f"   {statistics.median(client_rss) / statistics.median(bare_rss):.3f}x  (goal <= 1.10x)")


if __name__ == "__main__":
    main()
