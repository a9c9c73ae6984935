"""Bridge round-trip benchmark: small calls on both transports against the
engine's floor, measured in one page in one run.

Usage (from the repository root, after `cmake --build --preset bench`):
    xvfb-run -a python3 bench/bridge_roundtrip.py [build/bench/bench/bridge_roundtrip_host]
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import Client, FixtureServer  # noqa: E402


def main():
    host = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, "..", "build", "bench", "bench", "bridge_roundtrip_host")
    os.environ["QUILLVANE_CLIENT"] = os.path.abspath(host)
    with FixtureServer(os.path.join(HERE, "pages", "bridge")) as server:
        with Client() as client:
            report = server.wait_report(lambda r: r["scenario"] in ("result", "failure"),
                                        timeout=600)
            if report["scenario"] == "failure":
                print("benchmark page failed:", report["error"], client.stderr(), file=sys.stderr)
                return 1
    print(f"{report['calls']} calls x {report['rounds']} rounds, median of per-round means")
    print(f"{'transport':<16}{'floor us':>12}{'bridge us':>12}{'ratio':>8}")
    for name in ("http", "posted", "postedHostOnly"):
        r = report[name]
        print(f"{name:<16}{r['floorUs']:>12.1f}{r['bridgeUs']:>12.1f}{r['ratio']:>8.3f}")
    print(json.dumps({k: report[k] for k in ("http", "posted", "postedHostOnly")}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
