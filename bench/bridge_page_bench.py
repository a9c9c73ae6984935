"""Bridge benchmarks in the engine: small calls on both transports, 100 calls in
flight, 16 MiB byte and 1 MiB JSON results, events to 1 and 100 listeners, each
beside the engine's floor measured in the same document (bench/pages/bridge); small
calls and calls in flight also beside the do-nothing host (the same engine code and
invoke, answered at once without the bridge: bench/bridge_bench_host.cpp).

Usage (from the repository root, after `cmake --build --preset bench`):
    xvfb-run -a python3 bench/bridge_page_bench.py HOST [--out results.json]
        [--only httpSmall,postedSmall] [--scale 2] [--profile perf.data]
        [--engine webkitgtk|chromium]

On Chromium the floor is on the same DevTools pipe (bench/bridge_bench_host.cpp):
a raw intercepted fetch fulfilled at once, a raw binding call answered by one
Runtime.evaluate.

--profile records the host and its engine processes with `perf record -g` while
the page runs and prints where their CPU time went, by process and library, and
which of our own functions took any."""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import Client, FixtureServer, send_json  # noqa: E402


def engine_processes(host_pid):
    """The host and the engine processes it started (web and network processes)."""
    pids = [host_pid]
    for pid in pids:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                pids += [int(child) for child in f.read().split()]
        except OSError:
            pass
    return pids


def print_profile(data):
    def report(*args):
        result = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "-g",
                                 "none", *args], capture_output=True, text=True)
        return [line for line in result.stdout.splitlines() if line and not line.startswith("#")]

    print("CPU of the host and engine processes by process and library (perf, self time):")
    for line in report("--sort", "comm,dso", "--percent-limit", "1")[:20]:
        print("  " + line.strip())
    print("our own functions (quill::), self time:")
    ours = [line for line in report("--sort", "sym") if "quill::" in line]
    for line in ours[:15]:
        print("  " + line.strip()[:150])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host", nargs="?", default=os.path.join(
        HERE, "..", "build", "bench", "bench", "bridge_bench_host"))
    parser.add_argument("--out")
    parser.add_argument("--only", help="comma-separated scenario names")
    parser.add_argument("--scale", type=float)
    parser.add_argument("--profile", help="perf data file for the host process")
    parser.add_argument("--engine", choices=("webkitgtk", "chromium"), default="webkitgtk")
    args = parser.parse_args()
    os.environ["QUILLVANE_CLIENT"] = os.path.abspath(args.host)
    config = {}
    if args.only:
        config["only"] = args.only.split(",")
    if args.scale:
        config["scale"] = args.scale

    def serve_config(handler):
        send_json(handler, config)

    with FixtureServer(os.path.join(HERE, "pages", "bridge")) as server:
        server.route("/__bench", serve_config)
        with Client(env={"QUILLVANE_ENGINE": args.engine}) as client:
            perf = None
            if args.profile:
                # Once the engine's processes exist: the page starts right after its load.
                time.sleep(2)
                pids = ",".join(str(pid) for pid in engine_processes(client.process.pid))
                perf = subprocess.Popen(["perf", "record", "-q", "-g", "-o", args.profile, "-p",
                                         pids], stdout=subprocess.DEVNULL)
            try:
                report = server.wait_report(lambda r: r["scenario"] in ("result", "failure"),
                                            timeout=480)
            finally:
                if perf:
                    perf.send_signal(signal.SIGINT)
                    perf.wait(60)
            if report["scenario"] == "failure":
                print("benchmark page failed:", report["error"], client.stderr(), file=sys.stderr)
                return 1
    if args.out:
        with open(args.out, "w") as f:
            json.dump(report, f, indent=1)
    else:
        print(json.dumps(report, indent=1))
    if args.profile:
        print_profile(args.profile)
    return 0


if __name__ == "__main__":
    sys.exit(main())
