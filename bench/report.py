"""Prints the one table of every benchmark from the result files that
scripts/bench.sh leaves in one folder:
    page.json              bench/bridge_page_bench.py (engine benchmarks, WebKitGTK)
    page-chromium.json     the same on the Chromium engine
    startup.json           bench/startup_bench.py (WebKitGTK)
    startup-chromium.json  the same on the Chromium engine
    recovery.json          bench/recovery_bench.py (WebKitGTK)
    recovery-chromium.json the same on the Chromium engine
    dispatch.json          bridge_dispatch_bench (Google Benchmark JSON)
    exe.json               {"bytes": N} of the stripped Windows executable
A missing file leaves its rows out. Repeated runs (QUILLVANE_BENCH_REPEAT) leave
NAME.1.json, NAME.2.json, ...: every figure is then the median of the runs'.

Usage: python3 bench/report.py RESULTS_DIR"""

import json
import os
import platform
import statistics
import sys


def median_of(values):
    """The median of the runs' values: numbers by value, objects field by field;
    anything else (lists, texts) as the first run has it."""
    first = values[0]
    if isinstance(first, bool) or not isinstance(first, (int, float, dict)):
        return first
    if isinstance(first, dict):
        return {key: median_of([v[key] for v in values if key in v]) for key in first}
    return statistics.median(values)


def load_runs(folder, name):
    """Every run of one result file, in run order (NAME.json or NAME.K.json)."""
    stem = name[:-len(".json")]
    paths = []
    if os.path.exists(os.path.join(folder, name)):
        paths.append(os.path.join(folder, name))
    run = 1
    while os.path.exists(os.path.join(folder, f"{stem}.{run}.json")):
        paths.append(os.path.join(folder, f"{stem}.{run}.json"))
        run += 1
    runs = []
    for path in paths:
        with open(path) as f:
            runs.append(json.load(f))
    return runs


def load(folder, name):
    runs = load_runs(folder, name)
    return median_of(runs) if runs else None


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


def batch_sizes(page):
    """The calls per batch of each latency comparison, smallest to largest."""
    sizes = sorted({r["batch"] for r in page.values() if isinstance(r, dict) and "pairs" in r})
    return ", ".join(str(size) for size in sizes) or "1"


def rows_from_page(page, chromium=False):
    rows = []
    engine_item = "9" if chromium else None

    def compare(item, label, r, goal=None, unit=us):
        rows.append((item, label + " (median / p99)", latency(r["floorUs"], r["floorP99Us"], unit),
                     latency(r["bridgeUs"], r["bridgeP99Us"], unit), f"{r['ratio']:.2f}x",
                     f"<= {goal:.2f}x" if goal else "", verdict(r["ratio"], goal)))

    def throughput(item, label, r, goal=None):
        rows.append((item, label + " (median of rounds)", f"{r['floorPerS']:,.0f} calls/s", f"{r['bridgePerS']:,.0f} calls/s",
                     f"{r['ratio']:.2f}x", f"<= {goal:.2f}x" if goal else "", verdict(r["ratio"], goal)))

    def row(kind, key, *args):
        if key in page:
            item, label = args[0], args[1]
            if engine_item:
                indent = label[:len(label) - len(label.lstrip())]
                item, label = engine_item, indent + "Chromium: " + label.lstrip()
            kind(item, label, page[key], *args[2:])

    if chromium:
        # The page's own first route against the binding, the engine's fastest way.
        row(compare, "pageSmall", "1", "small invoke as the page makes it vs raw binding + evaluate", 1.25)
        row(throughput, "pageInFlight", "3", "100 calls in flight as the page makes them vs raw binding", 1.25)
        row(compare, "httpSmall", "1", "small invoke, HTTP vs raw intercepted fetch", 1.10)
    else:
        row(compare, "httpSmall", "1", "small invoke, HTTP vs raw scheme fetch", 1.10)
    row(compare, "httpHostOnly", "1", "  the same without invoke's page script")
    if chromium:
        row(compare, "postedSmall", "2", "small invoke, binding vs raw binding + evaluate", 1.10)
    else:
        row(compare, "postedSmall", "2", "small invoke, posted vs raw message + eval", 1.10)
    row(compare, "postedHostOnly", "2", "  the same without invoke's page script")
    row(throughput, "httpInFlight", "3", "100 calls in flight, HTTP")
    row(throughput, "postedInFlight", "3", "100 calls in flight, posted")
    row(compare, "bytesChannel", "4", "16 MiB bytes, channel fetch vs raw fetch", 1.20, ms)
    # On Chromium invoke posts the call and fetches the result through its channel.
    invoke = "invoke as the page makes it" if chromium else "HTTP invoke"
    row(compare, "bytesHttp", "4", f"16 MiB bytes, {invoke} vs raw fetch", 1.20, ms)
    row(compare, "jsonHttp", "4", f"1 MiB JSON, {invoke} vs raw fetch", None, ms)
    row(compare, "jsonChannel", "4", "1 MiB JSON, channel fetch vs raw fetch", None, ms)
    # Against the do-nothing host (its figures in the floor's column): the same
    # engine code and invoke, nothing of the bridge behind them.
    row(compare, "httpDoNothing", "10", "small invoke, HTTP vs the do-nothing host", 1.05)
    row(throughput, "httpInFlightDoNothing", "10", "100 calls in flight, HTTP vs the do-nothing host", 1.05)
    row(compare, "postedDoNothing", "10", "small invoke, posted vs the do-nothing host", 1.05)
    row(throughput, "postedInFlightDoNothing", "10", "100 calls in flight, posted vs the do-nothing host", 1.05)
    for key in ("emit1", "emit100"):
        if key not in page:
            continue
        r = page[key]
        rows.append(("5", f"emit to {r['listeners']} listener(s): deliveries/s; emit median / p99", "",
                     f"{r['deliveriesPerS']:,.0f}/s; {latency(r['emitUs'], r['emitP99Us'])}", "", "",
                     ""))
    return rows


def startup_figures(run):
    """One start-up run's figures (bench/startup_bench.py's lists, summarised)."""
    return {
        "runs": len(run["client"]["ms"]),
        "bareMs": statistics.median(run["bare"]["ms"]), "bareP90Ms": percentile(run["bare"]["ms"], .9),
        "clientMs": statistics.median(run["client"]["ms"]),
        "clientP90Ms": percentile(run["client"]["ms"], .9),
        "startRatio": statistics.median(run["client"]["ms"]) / statistics.median(run["bare"]["ms"]),
        "bareRssKiB": statistics.median(run["bare"]["rssKiB"]),
        "clientRssKiB": statistics.median(run["client"]["rssKiB"]),
    }


def rows_from_startup(s):
    rss_ratio = s["clientRssKiB"] / s["bareRssKiB"]
    return [
        ("6", f"start-up to bootstrap value, {s['runs']:.0f} runs (median / p90)",
         f"{s['bareMs']:.0f} / {s['bareP90Ms']:.0f} ms", f"{s['clientMs']:.0f} / {s['clientP90Ms']:.0f} ms",
         f"{s['startRatio']:.2f}x", "<= 1.05x", verdict(s["startRatio"], 1.05)),
        ("6", "host process RSS after load (median)",
         f"{s['bareRssKiB'] / 1024:.1f} MiB", f"{s['clientRssKiB'] / 1024:.1f} MiB",
         f"{rss_ratio:.2f}x", "<= 1.10x", verdict(rss_ratio, 1.10)),
    ]


def rows_from_chromium_startup(s, webkit):
    rows = [("9", f"Chromium: start-up to bootstrap value vs bare app window, {s['runs']:.0f} runs (median / p90)",
             f"{s['bareMs']:.0f} / {s['bareP90Ms']:.0f} ms", f"{s['clientMs']:.0f} / {s['clientP90Ms']:.0f} ms",
             f"{s['startRatio']:.2f}x", "<= 1.05x", verdict(s["startRatio"], 1.05))]
    if webkit:
        ratio = s["clientRssKiB"] / webkit["clientRssKiB"]
        rows.append(("9", "Chromium: client's own RSS (no browser processes) vs the WebKitGTK build's",
                     f"{webkit['clientRssKiB'] / 1024:.1f} MiB", f"{s['clientRssKiB'] / 1024:.1f} MiB",
                     f"{ratio:.2f}x", "", ""))
    return rows


def recovery_figures(run):
    """One recovery run's figures (bench/recovery_bench.py's lists, summarised)."""
    return {
        "runs": len(run["recoveryMs"]),
        "coldMs": statistics.median(run["coldMs"]), "coldP90Ms": percentile(run["coldMs"], .9),
        "recoveryMs": statistics.median(run["recoveryMs"]),
        "recoveryP90Ms": percentile(run["recoveryMs"], .9),
        "ratio": statistics.median(run["recoveryMs"]) / statistics.median(run["coldMs"]),
    }


def rows_from_recovery(s, chromium=False):
    item, engine = ("9", "Chromium: ") if chromium else ("6", "")
    return [(item, f"{engine}renderer killed to bootstrap value again vs cold start, "
                   f"{s['runs']:.0f} runs (median / p90)",
             f"{s['coldMs']:.0f} / {s['coldP90Ms']:.0f} ms",
             f"{s['recoveryMs']:.0f} / {s['recoveryP90Ms']:.0f} ms",
             f"{s['ratio']:.2f}x", "<= 1.50x", verdict(s["ratio"], 1.50))]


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
    startups = {}
    for name in ("startup.json", "startup-chromium.json"):
        runs = load_runs(folder, name)
        startups[name] = median_of([startup_figures(run) for run in runs]) if runs else None
    recoveries = {}
    for name in ("recovery.json", "recovery-chromium.json"):
        runs = load_runs(folder, name)
        recoveries[name] = median_of([recovery_figures(run) for run in runs]) if runs else None
    page = load(folder, "page.json")
    chromium_page = load(folder, "page-chromium.json")
    if page:
        rows += rows_from_page(page)
    if startups["startup.json"]:
        rows += rows_from_startup(startups["startup.json"])
    if recoveries["recovery.json"]:
        rows += rows_from_recovery(recoveries["recovery.json"])
    for name, make_rows in (("dispatch.json", rows_from_dispatch), ("exe.json", rows_from_exe)):
        results = load(folder, name)
        if results:
            rows += make_rows(results)
    if chromium_page:
        rows += rows_from_page(chromium_page, chromium=True)
    if startups["startup-chromium.json"]:
        rows += rows_from_chromium_startup(startups["startup-chromium.json"], startups["startup.json"])
    if recoveries["recovery-chromium.json"]:
        rows += rows_from_recovery(recoveries["recovery-chromium.json"], chromium=True)
    rows.sort(key=lambda row: int(row[0]))
    repeats = max(len(load_runs(folder, name)) for name in
                  ("page.json", "page-chromium.json", "startup.json", "startup-chromium.json",
                   "recovery.json", "recovery-chromium.json"))

    header = ("#", "benchmark", "engine floor", "quillvane", "ratio", "goal", "")
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    print(f"machine: {platform.node()}, {os.cpu_count()} cores, {platform.platform()}")
    if repeats > 1:
        print(f"engine, start-up and recovery rows: median of {repeats} runs of each benchmark")
    if page:
        print(f"engine rows: the page clock steps by {page['clockStepMs'] * 1000:.0f} us, so floor and quillvane "
              f"alternate in batches of at least 50 steps ({batch_sizes(page)} calls); median and p99 "
              f"are over batches; ratio = median of neighbouring batches' time ratios")
    if page and "httpDoNothing" in page:
        print("row 10: the floor's column is the do-nothing host's (the client's engine code and invoke, "
              "nothing of the bridge)")
    if any(recoveries.values()):
        print("renderer-loss rows: the floor's column is the client's own cold start of the same page")
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
