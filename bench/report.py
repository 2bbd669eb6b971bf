#!/usr/bin/env python3
"""Turns run.py's results into tables (printed) and docs/benchmarks.md with its plot.

    report.py RESULTS.json [--markdown docs/benchmarks.md --plot docs/benchmarks.png
                            --findings bench/findings.md]

Every target is printed, in the markdown and in the plot, as met or not met
beside its figures. Nothing here fails on a slow machine: a missed target is
a finding.
"""
import argparse
import json
import os
import statistics
import sys

from targets import targets

MIB = 1024 * 1024


def ratio(theirs, ours):
    return theirs / ours if ours > 0 else float("inf")


def times(value):
    return f"{value:,.0f}x" if value >= 10 else f"{value:.2g}x"


def mark(met):
    return "reported" if met is None else "met" if met else "NOT MET"


def figure(run, key):
    """The median of one figure over the one-shot registration's runs."""
    return statistics.median(f[key] for f in run["whole"]["ours"]["figures"])


def largest(run, key):
    return max(f[key] for f in run["whole"]["ours"]["figures"])


def whole_table(results):
    lines = [["file", "MiB", "outcome", "floor ms", "ours ms", "ours, fastest ms", "mdb-sql ms",
              "mdb-export ms", "mdb-sql / ours", "mdb-export / ours"]]
    for entry in results["files"]:
        for outcome in ("missing", "present"):
            w = entry[outcome]["whole"]
            ours = w["ours"]["median_ms"]
            lines.append([entry["name"], f"{entry['file_bytes'] / MIB:,.1f}", f"row {outcome}",
                          f"{w['floor']['median_ms']:.2f}", f"{ours:.2f}",
                          f"{w['ours']['min_ms']:.2f}", f"{w['mdb_sql']['median_ms']:,.0f}",
                          f"{w['mdb_export']['median_ms']:,.0f}",
                          times(ratio(w["mdb_sql"]["median_ms"], ours)),
                          times(ratio(w["mdb_export"]["median_ms"], ours))])
    return lines


def work_table(results):
    lines = [["file", "kind", "pages read", "pages written", "engine CPU ms", "of which in syncs",
              "caches emptied first ms", "one-shot CPU ms", "peak MiB", "syncs", "syncs ms", "4 KiB + fsync ms"]]
    for entry in results["files"]:
        m, p = entry["missing"], entry["present"]
        lines.append([entry["name"], entry["kind"],
                      f"{largest(m, 'pages_read')} / {largest(p, 'pages_read')}",
                      f"{largest(m, 'pages_written')} / {largest(p, 'pages_written')}",
                      f"{m['in_process']['cpu_ms']:.2f} / {p['in_process']['cpu_ms']:.2f}",
                      f"{m['in_process']['sync_cpu_ms']:.2f}",
                      f"{m['in_process_cold']['cpu_ms']:.2f}" if "in_process_cold" in m else "",
                      f"{figure(m, 'cpu_ms'):.2f} / {figure(p, 'cpu_ms'):.2f}",
                      f"{largest(m, 'peak_rss_kib') * 1024 / MIB:.1f}",
                      str(largest(m, "syncs")), f"{figure(m, 'sync_ms'):.2f}",
                      f"{entry['disk_floor']['median_ms']:.2f}"])
    return lines


KIND_ORDER = ("header", "definition", "index", "data", "map", "other")


def kinds_text(kinds):
    return ", ".join(f"{kinds[k]} {k}" for k in KIND_ORDER if kinds.get(k)) or "none"


def pages_table(results):
    lines = [["file", "outcome", "database pages read", "database pages written",
              "journal KiB", "new bitmap pages"]]
    for entry in results["files"]:
        for outcome in ("missing", "present"):
            io = entry[outcome]["io"]
            added = entry.get("bitmap_pages_added", 0) if outcome == "missing" else 0
            lines.append([entry["name"], f"row {outcome}", kinds_text(io["database_read"]),
                          kinds_text(io["database_written"]),
                          f"{io['journal_bytes'] / 1024:.1f}", str(added)])
    return lines


def steps_table(results):
    lines = [["file", "open ms", "query ms", "insert + commit ms", "of which syncs ms",
              "release ms", "wall ms", "CPU ms"]]
    for entry in results["files"]:
        m = entry["missing"]["in_process"]
        lines.append([entry["name"], f"{m['open_ms']:.2f}", f"{m['query_ms']:.2f}",
                      f"{m['insert_ms']:.2f}", f"{m['sync_ms']:.2f}", f"{m['release_ms']:.2f}",
                      f"{m['median_ms']:.2f}", f"{m['cpu_ms']:.2f}"])
    return lines


def check_table(results):
    lines = [["file", "MiB", "pages in file", "jetdb verify: pages read", "jetdb verify ms",
              "jetdb verify peak MiB", "registration after a set-aside journal ms", "its peak MiB"]]
    for entry in results["files"]:
        c = entry.get("whole_file_check")
        if not c:
            continue
        v, a = c["verify"], c["after_set_aside"]
        lines.append([entry["name"], f"{entry['file_bytes'] / MIB:,.1f}", f"{v['pages_in_file']:,}",
                      f"{v['pages_read']:,}", f"{v['median_ms']:,.0f}",
                      f"{v['peak_rss_kib'] * 1024 / MIB:.1f}", f"{a['median_ms']:,.0f}",
                      f"{a['peak_rss_kib'] * 1024 / MIB:.1f}"])
    return lines


def unattended_table(results):
    runs = results.get("unattended", [])
    floor = next((r for r in runs if r["name"] == "/bin/true"), None)
    hello = next((r for r in runs if r["name"] == "static hello-world"), None)
    lines = [["run", "median ms", "fastest ms", "peak MiB", "/ static hello-world", "/ /bin/true"]]
    for r in runs:
        lines.append([r["name"], f"{r['median_ms']:.2f}", f"{r['min_ms']:.2f}",
                      f"{r.get('own_peak_kib', r['peak_rss_kib']) * 1024 / MIB:.1f}",
                      f"{ratio(r['median_ms'], hello['median_ms']):.2f}x" if hello else "",
                      f"{ratio(r['median_ms'], floor['median_ms']):.2f}x" if floor else ""])
    return lines


def start_table(results):
    lines = [["window", "median ms", "min ms", "max ms", "peak MiB"]]
    rows = [("Lorvanta (lorvanta starting lorvanta-window)", results["startup"]["program"]),
            ("bare Qt Widgets window, same turns", results["startup"]["bare_window"])]
    if "startup_window_program" in results:
        rows += [("lorvanta-window started directly", results["startup_window_program"]["program"]),
                 ("bare Qt Widgets window, same turns", results["startup_window_program"]["bare_window"])]
    for name, r in rows:
        lines.append([name, f"{r['median_ms']:.1f}", f"{r['min_ms']:.1f}", f"{r['max_ms']:.1f}",
                      f"{r['peak_rss_kib'] * 1024 / MIB:.1f}"])
    return lines


def text_table(lines):
    widths = [max(len(row[i]) for row in lines) for i in range(len(lines[0]))]
    return "\n".join("  ".join(c.rjust(w) for c, w in zip(row, widths)) for row in lines)


def markdown_table(lines):
    out = ["| " + " | ".join(lines[0]) + " |", "|" + "|".join("---:" for _ in lines[0]) + "|"]
    out += ["| " + " | ".join(row) + " |" for row in lines[1:]]
    return "\n".join(out)


def series(results):
    """The plot's lines: (name, [(file MiB, value), ...]) per panel."""
    def pick(kind, f):
        return [(e["file_bytes"] / MIB, f(e)) for e in results["files"] if e["kind"] == kind]

    whole = lambda tool, outcome: lambda e: e[outcome]["whole"][tool]["median_ms"]
    time = [("ours, row missing", pick("engine", whole("ours", "missing"))),
            ("ours, row present", pick("engine", whole("ours", "present"))),
            ("/bin/true (the floor)", pick("engine", whole("floor", "missing"))),
            ("mdb-sql, same query", pick("engine", whole("mdb_sql", "missing"))),
            ("mdb-export | grep", pick("engine", whole("mdb_export", "missing")))]
    pages = []
    for kind, label in (("engine", "engine-made"), ("grown", "Access-style grown")):
        pages += [(f"read, row missing, {label}", pick(kind, lambda e: largest(e["missing"],
                                                                             "pages_read"))),
                  (f"written, row missing, {label}", pick(kind, lambda e: largest(
                      e["missing"], "pages_written")))]
    pages.append(("read, row present, engine-made",
                  pick("engine", lambda e: largest(e["present"], "pages_read"))))
    cpu = [("engine CPU, row missing", pick("engine", lambda e: e["missing"]["in_process"]["cpu_ms"])),
           ("engine CPU, row present", pick("engine", lambda e: e["present"]["in_process"]["cpu_ms"])),
           ("grown files, row missing", pick("grown", lambda e: e["missing"]["in_process"]["cpu_ms"]))]
    return time, [p for p in pages if p[1]], [c for c in cpu if c[1]]


def encoding_text(results):
    e = results.get("page_encoding")
    if not e:
        return []
    return ["## Encoded files", "",
            f"Decoding or encoding one 4096-byte page of an encoded file (RC4: its key schedule "
            f"and a page of its stream) takes {e['median_us_per_page']:.1f} µs of CPU "
            f"(`lorvanta-bench page-encoding`, the median of {e['runs']} runs of "
            f"{e['pages_per_run']} pages). The pager pays it for each page it reads, for each "
            f"page a commit writes, and again for each original it journals; the pages read "
            f"and written are those of the same file plain, which pays nothing.", ""]


def markdown(results, found, plot, findings):
    machine = results.get("machine", {})
    made = [e for e in results["files"] if "made_seconds" in e]
    out = ["# Benchmarks", "",
           "Made by `scripts/bench` (Release build); do not edit by hand, the numbers are "
           "rewritten on every run.", "",
           f"Source: {results.get('revision', 'unknown')}. Machine: {machine.get('cpus', '?')} "
           f"CPUs, load average {machine.get('load', '?')} at the start of the run and "
           f"{machine.get('load_end', '?')} at its end, file system "
           f"{machine.get('filesystem', '?')}. Times are medians of wall-clock time. Other work "
           f"on the machine moves them by a millisecond or more, and the CPU times by tenths of "
           f"one; the pages and the sync counts do not move.", ""]
    for e in made:
        out += [f"The {e['name']} file is made once by `jetcreate` and kept in build/bench-data "
                f"(making it took {e['made_seconds'] / 60:.1f} minutes); delete it to have it "
                f"made again.", ""]
    out += ["## Whole processes, side by side", "",
            "Each contestant runs as a process of its own, started the same way (spawned by the "
            "harness, no shell), from exec to exit, on its own fresh copy of the file, written "
            "and synced before the run. \"ours\" is `lorvanta-register-once`: one registration "
            "(open with the password, the existence query, the insert and its commit when the "
            "row is missing) and exit. mdb-sql runs the same query; mdb-export's output goes "
            "through grep for the row. /bin/true is the harness's floor. \"row missing\" is the "
            "run that inserts 06/455, \"row present\" the run after it. Medians, and for ours "
            "the fastest run too, the nearest to what it costs on an idle machine.", "",
            markdown_table(whole_table(results)), "",
            "## The registration's work", "",
            "Pages are the bytes the one-shot process read and wrote during the registration, "
            "in 4096-byte pages (the journal, the lock file and the time zone file included), the "
            "largest of its runs; row missing / row present. Engine CPU is the registration's CPU time with "
            "the process warm (`lorvanta-bench registration`, the median of its runs), and the "
            "part of it spent inside the syncs, row missing; \"caches emptied first\" the same "
            "with 1 GiB written over before every run, at every size alike (restoring the 1.9 GB "
            "copy between warm runs streams gigabytes through the caches, a small copy almost "
            "nothing, so warm runs are warmer on the small files); "
            "one-shot CPU the same in the fresh process, where first use of the heap and of "
            "the libraries adds to it. Peak is the one-shot process's whole peak memory. "
            "Syncs are the commit's fsyncs and the time they took, against one 4 KiB write "
            "and fsync on the same disk in the same run.", "",
            markdown_table(work_table(results)), "",
            "Which pages those are, by the type byte of each page the one-shot process read "
            "or wrote in the database (one run under strace, untimed), and what it wrote to "
            "the journal:", "",
            markdown_table(pages_table(results)), "",
            "Where the row-missing registration spends its time (warm process, medians):", "",
            markdown_table(steps_table(results)), "",
            f"![time, pages and CPU against the file's size]({os.path.basename(plot)})", "",
            "## The whole-file check", "",
            "What a run does while a journal it could not apply lies set aside beside the file: "
            "it checks every table, index and page owner before it writes. \"registration after "
            "a set-aside journal\" is `lorvanta --folder ... --no-window` as a whole process with "
            "such a journal beside a fresh copy, the check and then the row added; `jetdb verify` "
            "is the same check as the tool runs it, "
            "with the pages it read from the file (one read of every page: the owner pass runs "
            "beside the table pass, table by table; a definition or map pushed out of the cache "
            "is read again). Peaks are the whole processes' as the "
            "harness sees them, never under its own 4 MiB or so (see the runs without a window).",
            "",
            markdown_table(check_table(results)), "",
            "## The runs without a window", "",
            "`lorvanta` with options, as a script runs it, beside /bin/true and a statically "
            "linked hello-world, each started the same way by the harness; the check and the "
            "registration on the 1,000-row file (the registration on a fresh copy each run). "
            "Peak is each program's own, from one more run under a small static parent "
            "(`lorvanta-peak-of`): under the harness a child's peak would include the harness's "
            "memory at the spawn.", "",
            markdown_table(unattended_table(results)), "",
            *encoding_text(results),
            "## The program's start", "",
            "Exec to the window mapped on Xvfb, seen from outside by the X server's map "
            "notification; the bare window (a QApplication and one QWidget) is measured in "
            "the same run, turn about. Lorvanta is `lorvanta` starting `lorvanta-window`, "
            "both counted; then, in turns of their own, `lorvanta-window` started directly, "
            "as the one program started before there were two. Peak memory is each one's with "
            "its window up.", "",
            markdown_table(start_table(results)), "",
            "## Targets", ""]
    out += [f"- **{mark(met)}**: {text}" for text, met in found]
    if findings and os.path.exists(findings):
        with open(findings) as f:
            out += ["", f.read().rstrip()]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--markdown")
    parser.add_argument("--plot")
    parser.add_argument("--findings", help="hand-written notes appended to the markdown")
    args = parser.parse_args()
    with open(args.results) as f:
        results = json.load(f)

    found = targets(results)
    for title, lines in (("whole processes", whole_table(results)),
                         ("the registration's work", work_table(results)),
                         ("which pages", pages_table(results)),
                         ("row missing, step by step", steps_table(results)),
                         ("the whole-file check", check_table(results)),
                         ("the runs without a window", unattended_table(results)),
                         ("start", start_table(results))):
        print(f"{title}:\n{text_table(lines)}\n")
    print("targets:")
    for text, met in found:
        print(f"  [{mark(met)}] {text}")

    if args.plot:
        from plot import draw_plot
        draw_plot(args.plot, *series(results), [(f"{mark(met)}: {text}", met)
                                                for text, met in found])
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(markdown(results, found, args.plot or "benchmarks.png", args.findings))
    return 0


if __name__ == "__main__":
    sys.exit(main())
