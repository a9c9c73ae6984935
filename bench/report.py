"""Prints the one table of every benchmark from the result files that
scripts/bench.sh leaves in one folder:
    page.json      bench/bridge_page_bench.py (engine benchmarks)
    startup.json   bench/startup_bench.py
    dispatch.json  bridge_dispatch_bench (Google Benchmark JSON)
    exe.json       {"bytes": N} of the stripped Windows executable
A missing file leaves its rows out.

Usage: python3 bench/report.py RESULTS_DIR"""

import json
import os
import platform
import statistics
import sys


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def us(value):
    return f"{value:,.0f} us" if value >= 100 else f"{value:.1f} us"


def ms(value_us):
    return f"{value_us / 1000:.1f} ms"


def latency(value, p99, unit=us):
    return f"{unit(value)} / {unit(p99)}"


def verdict(ratio, goal):
    if goal is None:
        return ""
    return "met" if ratio <= goal else "NOT met"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def small_batch(page):
    for key in ("httpSmall", "postedSmall", "httpHostOnly", "postedHostOnly"):
        if key in page:
            return page[key]["batch"]
    return 1


def rows_from_page(page):
    rows = []

    def compare(item, label, r, goal=None, unit=us):
        rows.append((item, label + " (median / p99)", latency(r["floorUs"], r["floorP99Us"], unit),
                     latency(r["bridgeUs"], r["bridgeP99Us"], unit), f"{r['ratio']:.2f}x",
                     f"<= {goal:.2f}x" if goal else "", verdict(r["ratio"], goal)))

    def throughput(item, label, r):
        rows.append((item, label + " (median of rounds)", f"{r['floorPerS']:,.0f} calls/s", f"{r['bridgePerS']:,.0f} calls/s",
                     f"{r['ratio']:.2f}x", "", ""))

    def row(kind, key, *args):
        if key in page:
            kind(args[0], args[1], page[key], *args[2:])

    row(compare, "httpSmall", "1", "small invoke, HTTP vs raw scheme fetch", 1.10)
    row(compare, "httpHostOnly", "1", "  the same without invoke's page script")
    row(compare, "postedSmall", "2", "small invoke, posted vs raw message + eval", 1.10)
    row(compare, "postedHostOnly", "2", "  the same without invoke's page script")
    row(throughput, "httpInFlight", "3", "100 calls in flight, HTTP")
    row(throughput, "postedInFlight", "3", "100 calls in flight, posted")
    row(compare, "bytesChannel", "4", "16 MiB bytes, channel fetch vs raw fetch", 1.20, ms)
    row(compare, "bytesHttp", "4", "16 MiB bytes, HTTP invoke vs raw fetch", 1.20, ms)
    row(compare, "jsonHttp", "4", "1 MiB JSON, HTTP invoke vs raw fetch", None, ms)
    row(compare, "jsonChannel", "4", "1 MiB JSON, channel fetch vs raw fetch", None, ms)
    for key in ("emit1", "emit100"):
        if key not in page:
            continue
        r = page[key]
        rows.append(("5", f"emit to {r['listeners']} listener(s): deliveries/s; emit median / p99", "",
                     f"{r['deliveriesPerS']:,.0f}/s; {latency(r['emitUs'], r['emitP99Us'])}", "", "",
                     ""))
    return rows


def rows_from_startup(startup):
    bare_ms, client_ms = startup["bare"]["ms"], startup["client"]["ms"]
    bare_rss, client_rss = startup["bare"]["rssKiB"], startup["client"]["rssKiB"]
    start_ratio = statistics.median(client_ms) / statistics.median(bare_ms)
    rss_ratio = statistics.median(client_rss) / statistics.median(bare_rss)
    runs = len(client_ms)
    return [
        ("6", f"start-up to bootstrap value, {runs} runs (median / p90)",
         f"{statistics.median(bare_ms):.0f} / {percentile(bare_ms, .9):.0f} ms",
         f"{statistics.median(client_ms):.0f} / {percentile(client_ms, .9):.0f} ms",
         f"{start_ratio:.2f}x", "<= 1.05x", verdict(start_ratio, 1.05)),
        ("6", "host process RSS after load (median)",
         f"{statistics.median(bare_rss) / 1024:.1f} MiB", f"{statistics.median(client_rss) / 1024:.1f} MiB",
         f"{rss_ratio:.2f}x", "<= 1.10x", verdict(rss_ratio, 1.10)),
    ]


def rows_from_dispatch(dispatch):
    by_name = {}
    for b in dispatch["benchmarks"]:
        if b.get("aggregate_name", "median") == "median":
            by_name[b.get("run_name", b["name"])] = b

    def seconds(b):
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        return b["cpu_time"] * scale

    def per_call(b):
        value = seconds(b) * 1e6
        return f"{value:.2f} us", "< 5 us", "met" if value < 5 else "NOT met"

    def time_in(scale, unit, number_format):
        return lambda b: (f"{seconds(b) * scale:{number_format}} {unit}",)

    def throughput(b):
        return (f"{b['bytes_per_second'] / 2**20:.0f} MiB/s",)

    # name, item, label, figure (and goal, verdict) from the benchmark's entry
    table = (
        ("httpSmallCall", "7", "host cost per small call, HTTP (CPU)", per_call),
        ("postedSmallCall", "7", "host cost per small call, posted (CPU)", per_call),
        ("originClassification", "7", "origin classification (CPU)", time_in(1e9, "ns", ".0f")),
        ("httpLargeBytesReply", "7", "host cost of a 16 MiB byte reply, HTTP (CPU)",
         time_in(1e3, "ms", ".2f")),
        ("buildConfiguration", "6", "start-up work: configuration and allow-list (CPU)",
         time_in(1e6, "us", ",.0f")),
        ("createBridge", "6", "start-up work: bridge and its page-start scripts (CPU)",
         time_in(1e6, "us", ",.0f")),
        ("jsonParse1MiB", "7", "JSON parse, 1 MiB body", throughput),
        ("jsonSerialise1MiB", "7", "JSON serialise, 1 MiB body", throughput),
    )
    rows = []
    for name, item, label, figure in table:
        if name in by_name:
            value, goal, met = (figure(by_name[name]) + ("", ""))[:3]
            rows.append((item, label, "", value, "", goal, met))
    return rows


def rows_from_exe(exe):
    size = exe["bytes"] / 2**20
    return [("8", "stripped quillvane.exe", "", f"{size:.2f} MiB ({exe['bytes']:,} bytes)", "", "< 1.5 MiB",
             "met" if size < 1.5 else "NOT met")]


def main():
    folder = sys.argv[1]
    rows = []
    for name, make_rows in (("page.json", rows_from_page), ("startup.json", rows_from_startup),
                            ("dispatch.json", rows_from_dispatch), ("exe.json", rows_from_exe)):
        results = load(folder, name)
        if results:
            rows += make_rows(results)
    page = load(folder, "page.json")
    rows.sort(key=lambda row: row[0])

    header = ("#", "benchmark", "engine floor", "quillvane", "ratio", "goal", "")
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    print(f"machine: {platform.node()}, {os.cpu_count()} cores, {platform.platform()}")
    if page:
        print(f"engine rows: the page clock steps by {page['clockStepMs'] * 1000:.0f} us, so floor and quillvane "
              f"alternate in batches ({small_batch(page)} small calls, 1 large call); median and p99 "
              f"are over batches; ratio = median of neighbouring batches' time ratios")
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
