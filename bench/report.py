#!/usr/bin/env python3
"""Turns run.py's results into a table (printed) and docs/benchmarks.md with its plot.

    report.py RESULTS.json [--markdown docs/benchmarks.md --plot docs/benchmarks.png]

The targets are the registration's; each is printed as met or not met beside
its figures. Nothing here fails on a slow machine: a missed target is a finding.
"""
import argparse
import json
import os
import sys

MIB = 1024


def ratio(theirs, ours):
    return theirs / ours if ours > 0 else float("inf")


def times(value):
    return f"{value:.0f}x" if value >= 10 else f"{value:.2g}x"


def mark(met):
    return "met" if met else "NOT MET"


def table(results):
    head = ["rows", "outcome", "median ms", "CPU ms", "pages read", "pages written",
            "peak RSS MiB", "mdb-sql ms", "mdb-sql/ours", "mdb-export ms", "mdb-export/ours"]
    lines = [head]
    for entry in results["sizes"]:
        for outcome in ("missing", "present"):
            ours = entry[outcome]
            tools = entry[f"mdbtools_{outcome}"]
            sql, export = tools["mdb_sql"]["median_ms"], tools["mdb_export"]["median_ms"]
            lines.append([f"{entry['rows']:,}", f"row {outcome}", f"{ours['median_ms']:.2f}",
                          f"{ours['cpu_ms']:.2f}", str(ours["pages_read"]),
                          str(ours["pages_written"]), f"{ours['peak_rss_kib'] / MIB:.1f}",
                          f"{sql:.0f}", times(ratio(sql, ours["median_ms"])),
                          f"{export:.0f}", times(ratio(export, ours["median_ms"]))])
    return lines


def steps_table(results):
    lines = [["rows", "open ms", "query ms", "insert + commit ms", "release ms", "CPU ms",
              "file MiB"]]
    for entry in results["sizes"]:
        m = entry["missing"]
        lines.append([f"{entry['rows']:,}", f"{m['open_ms']:.2f}", f"{m['query_ms']:.2f}",
                      f"{m['insert_ms']:.2f}", f"{m['release_ms']:.2f}", f"{m['cpu_ms']:.2f}",
                      f"{entry['file_bytes'] / MIB / MIB:.1f}"])
    return lines


def targets(results):
    sizes = results["sizes"]
    small, large = sizes[0], sizes[-1]
    found = []
    for outcome in ("missing", "present"):
        a, b = small[outcome], large[outcome]
        same = abs(b["pages_read"] - a["pages_read"]) <= 1 and abs(
            b["pages_written"] - a["pages_written"]) <= 1
        bounded = all(s[outcome]["pages_read"] <= 16 and s[outcome]["pages_written"] <= 12
                      for s in sizes)
        found.append((f"pages (row {outcome}): {b['pages_read']} read, {b['pages_written']} written "
                      f"at {large['rows']:,} rows against {a['pages_read']} and "
                      f"{a['pages_written']} at {small['rows']:,}; same within one index level",
                      same))
        found.append((f"pages (row {outcome}): at most 16 read and 12 written at every size "
                      f"(largest read: {max(s[outcome]['pages_read'] for s in sizes)}, written: "
                      f"{max(s[outcome]['pages_written'] for s in sizes)})", bounded))
        sql = large[f"mdbtools_{outcome}"]["mdb_sql"]["median_ms"]
        r = ratio(sql, b["median_ms"])
        found.append((f"time (row {outcome}) at {large['rows']:,} rows: {b['median_ms']:.2f} ms "
                      f"against mdb-sql's {sql:.0f} ms, {r:.0f} times faster (target 100)",
                      r >= 100))
        grow = (b["peak_rss_kib"] - a["peak_rss_kib"]) / MIB
        found.append((f"memory (row {outcome}): peak {b['peak_rss_kib'] / MIB:.1f} MiB at "
                      f"{large['rows']:,} rows, {grow:+.1f} MiB against {small['rows']:,} "
                      f"(target within 5 MiB)", abs(grow) <= 5))
    start = results["startup"]
    found.append((f"start: window shown with its load step done {start['median_ms']:.0f} ms after "
                  f"exec (median of {start['runs']}; target 150 ms)", start["median_ms"] <= 150))
    found.append((f"program peak memory {start['program_peak_rss_kib'] / MIB:.1f} MiB "
                  f"(target under 60 MiB)", start["program_peak_rss_kib"] < 60 * MIB))
    return found


def text_table(lines):
    widths = [max(len(row[i]) for row in lines) for i in range(len(lines[0]))]
    return "\n".join("  ".join(c.rjust(w) for c, w in zip(row, widths)) for row in lines)


def markdown_table(lines):
    out = ["| " + " | ".join(lines[0]) + " |", "|" + "|".join("---:" for _ in lines[0]) + "|"]
    out += ["| " + " | ".join(row) + " |" for row in lines[1:]]
    return "\n".join(out)


def series(results):
    sizes = results["sizes"]
    pick = lambda f: [(s["rows"], f(s)) for s in sizes]
    times = [
        ("ours, row missing (insert + commit)", pick(lambda s: s["missing"]["median_ms"])),
        ("ours, row present", pick(lambda s: s["present"]["median_ms"])),
        ("ours, row missing, CPU only", pick(lambda s: s["missing"]["cpu_ms"])),
        ("mdb-sql, same query", pick(lambda s: s["mdbtools_missing"]["mdb_sql"]["median_ms"])),
        ("mdb-export | grep", pick(lambda s: s["mdbtools_missing"]["mdb_export"]["median_ms"])),
    ]
    pages = [
        ("read, row missing", pick(lambda s: s["missing"]["pages_read"])),
        ("written, row missing (journal included)", pick(lambda s: s["missing"]["pages_written"])),
        ("read, row present", pick(lambda s: s["present"]["pages_read"])),
    ]
    return times, pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--markdown")
    parser.add_argument("--plot")
    parser.add_argument("--findings", help="hand-written notes appended to the markdown")
    args = parser.parse_args()
    with open(args.results) as f:
        results = json.load(f)

    lines = table(results)
    found = targets(results)
    start = results["startup"]
    print(text_table(lines))
    print(f"\nstart: {start['median_ms']:.0f} ms to the window shown; program peak "
          f"{start['program_peak_rss_kib'] / MIB:.1f} MiB")
    print("\ntargets:")
    for text, met in found:
        print(f"  [{mark(met)}] {text}")

    if args.plot:
        from plot import draw_plot
        draw_plot(args.plot, *series(results))
    if args.markdown:
        machine = results.get("machine", {})
        out = ["# Benchmarks", "",
               "Made by `scripts/bench` (Release build); do not edit by hand, the numbers are "
               "rewritten on every run.", "",
               f"Source: {results.get('revision', 'unknown')}. Machine: "
               f"{machine.get('cpus', '?')} CPUs, load average {machine.get('load', '?')} at the "
               f"start of the run, file system {machine.get('filesystem', '?')}. Times are "
               f"medians of wall-clock time; a commit waits for four fsyncs, so on a busy disk "
               f"the row-missing times vary by several milliseconds from run to run, while the "
               f"CPU times and the page counts do not.", "",
               "## The registration's database work", "",
               "Open with the password, the existence query, the insert and its commit, the "
               "release: `runRegistration` through the Linux database access, on a fresh copy "
               "of a `tblTabel` database made by `jetcreate` for every run. \"row missing\" is "
               "the run that inserts 06/455, \"row present\" the run after it. Pages are the "
               "bytes the process read and wrote meanwhile in 4096-byte pages (journal and lock "
               "file included). mdbtools runs the same query as a whole process, as a user "
               "would, on the same files.", "",
               markdown_table(lines), "",
               "Where the row-missing run spends its time (medians of each step):", "",
               markdown_table(steps_table(results)), "",
               f"![time and pages against rows]({os.path.basename(args.plot or 'benchmarks.png')})",
               "", "## The program's start", "",
               f"Exec to the window shown with its load step done, offscreen: "
               f"**{start['median_ms']:.0f} ms** (median of {start['runs']}). Peak memory of the "
               f"program with its window up: **{start['program_peak_rss_kib'] / MIB:.1f} MiB**.",
               "", "## Targets", ""]
        out += [f"- **{mark(met)}**: {text}" for text, met in found]
        if args.findings and os.path.exists(args.findings):
            with open(args.findings) as f:
                out += ["", f.read().rstrip()]
        with open(args.markdown, "w") as f:
            f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
