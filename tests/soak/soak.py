"""Soak run of the Linux client (on demand, not part of the test suite).

The page (tests/fixtures/soak) makes calls over both transports, with events and
channel fetches among them, reloads, and does it again. Calls are spread over
the documents; a few are left in flight at each reload, so that replies reach a
document that did not make them. The run reports the host process's resident
memory after the first document and at the end, its growth between the first
and the last tenth of the run, the calls that got no reply within the
timeout, and the rate.

Usage (under an X server, from the repository root; scripts/soak.sh does this):
    python3 tests/soak/soak.py [--calls N] [--reloads N] [--concurrency N]
Exits non-zero when a call got no reply or a wrong answer, or when the growth
passes --max-growth-mib."""

import argparse
import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Client, FixtureServer, send_json  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=1_000_000)
    parser.add_argument("--reloads", type=int, default=1000)
    parser.add_argument("--concurrency", type=int, default=32)
    parser.add_argument("--in-flight", type=int, default=8, help="calls left running at each reload")
    parser.add_argument("--timeout-ms", type=int, default=20000, help="a call unanswered this long is lost")
    parser.add_argument("--max-growth-mib", type=float, default=5.0)
    parser.add_argument("--rss-log", help="write the host's RSS after each document here (KiB, one a line)")
    args = parser.parse_args()

    documents = args.reloads + 1

    # The calls split as evenly as they go, the first documents taking one more,
    # so that the run makes exactly the number asked for.
    def share_of(load):
        return args.calls // documents + (1 if load < args.calls % documents else 0)

    def first_of(load):
        return load * (args.calls // documents) + min(load, args.calls % documents)
    state = {"loads": 0, "ok": 0, "wrong": 0, "lost": 0, "delivered": 0, "errors": [],
             "rss": [], "done": threading.Event()}
    client_box = {}
    lock = threading.Lock()

    def soak_route(handler):
        length = int(handler.headers.get("Content-Length") or 0)
        body = json.loads(handler.rfile.read(length) or b"{}")
        with lock:
            if body.get("start"):
                loads = state["loads"]
                answer = {"calls": share_of(loads) if loads < documents else 0,
                          "first": first_of(loads), "concurrency": args.concurrency,
                          "inFlight": args.in_flight, "timeoutMs": args.timeout_ms}
            else:
                state["loads"] += 1
                for name in ("ok", "wrong", "lost"):
                    state[name] += body[name]
                state["delivered"] += body["delivered"]
                state["errors"].extend(body["errors"])
                pid = client_box["client"].process.pid
                state["rss"].append(rss_kib(pid))
                if state["loads"] == 1:
                    state["started"] = time.monotonic()
                if state["loads"] % 50 == 0 or state["loads"] == documents:
                    print(f"documents {state['loads']}/{documents}: calls ok {state['ok']}, "
                          f"wrong {state['wrong']}, lost {state['lost']}, "
                          f"rss {state['rss'][-1] / 1024:.1f} MiB", flush=True)
                more = state["loads"] < documents
                if not more:
                    state["done"].set()
                answer = {"reload": more}
        send_json(handler, answer)

    with FixtureServer("soak") as server:
        server.route("/__soak", soak_route)
        with Client() as client:
            client_box["client"] = client
            start = time.monotonic()
            # Roughly a millisecond a call; never less than ten minutes of patience.
            if not state["done"].wait(max(600, args.calls / 200)):
                print("the soak did not finish in time", file=sys.stderr)
                return 2
            # The last document's in-flight calls settle, then the host is measured.
            time.sleep(2)
            final_rss = rss_kib(client.process.pid)
            elapsed = time.monotonic() - start
            alive = client.process.poll() is None
            stderr = client.stderr()

    calls = state["ok"] + state["wrong"] + state["lost"]
    samples = state["rss"] + [final_rss]
    first = samples[0]
    # The host's RSS saws up and down by a few MiB as the engine and the allocator
    # hand memory back now and then, so two single readings differ by wherever
    # each falls on the tooth. Growth is judged between the means of the first
    # and the last tenth of the readings, which a leak moves and the saw does not.
    tenth = max(1, len(samples) // 10)
    early_mib = sum(samples[:tenth]) / tenth / 1024
    late_mib = sum(samples[-tenth:]) / tenth / 1024
    growth_mib = late_mib - early_mib
    result = {
        "documents": state["loads"], "calls": calls, "ok": state["ok"], "wrong": state["wrong"],
        "lost": state["lost"], "events_delivered": state["delivered"],
        "rss_after_first_document_mib": round(first / 1024, 1),
        "rss_at_end_mib": round(final_rss / 1024, 1),
        "rss_first_tenth_mean_mib": round(early_mib, 1),
        "rss_last_tenth_mean_mib": round(late_mib, 1),
        "rss_growth_mib": round(growth_mib, 2),
        "rss_lowest_mib": round(min(samples) / 1024, 1),
        "rss_highest_mib": round(max(samples) / 1024, 1),
        # Ten samples across the run: steady growth shows as a rising line, a
        # one-off step (allocator, engine caches) as a single jump.
        "rss_samples_mib": [round(state["rss"][i * (len(state["rss"]) - 1) // 9] / 1024, 1)
                            for i in range(10)] if len(state["rss"]) >= 10 else [],
        "seconds": round(elapsed, 1), "calls_per_second": round(calls / elapsed, 1),
        "host_alive": alive, "errors": state["errors"][:5],
    }
    print(json.dumps(result, indent=2))
    if args.rss_log:
        with open(args.rss_log, "w") as log:
            log.writelines(f"{kib}\n" for kib in samples)
    if stderr.strip():
        print("host standard error (last lines):\n" + "\n".join(stderr.splitlines()[-10:]))
    failed = (state["lost"] or state["wrong"] or not alive or growth_mib > args.max_growth_mib)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
