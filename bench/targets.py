"""The performance targets, each judged on one run's results: (text, met), where
met is None for a figure that is only reported."""
import statistics

MIB = 1024 * 1024

# Pages the row-present registration read before the usage maps were read
# lazily, by the rows of the engine-made file: it must not read more.
PRESENT_READS_BEFORE = {1000: 9, 10000: 9, 100000: 10, 1000000: 10, 9899901: 11}


def _largest(entry, outcome, key):
    return max(f[key] for f in entry[outcome]["whole"]["ours"]["figures"])


def _by_rows(results, rows):
    return next((e for e in results["files"] if e["kind"] == "engine" and e["rows"] == rows), None)


def _pages(results):
    """Row missing: at most 16 pages read and 12 written, and on the grown
    files one more written for each bitmap page a promoted map took."""
    found = []
    for kind, label in (("engine", "engine-made"), ("grown", "Access-style grown")):
        files = [e for e in results["files"] if e["kind"] == kind]
        if not files:
            continue
        most_read = max(files, key=lambda e: _largest(e, "missing", "pages_read"))
        read = _largest(most_read, "missing", "pages_read")
        over = [e for e in files if _largest(e, "missing", "pages_written") >
                12 + e.get("bitmap_pages_added", 0)]
        if kind == "grown":
            written = ", ".join(f"{_largest(e, 'missing', 'pages_written')} at {e['name']} "
                                f"({e.get('bitmap_pages_added', 0)} new bitmap pages)"
                                for e in files)
        else:
            written = f"at most {max(_largest(e, 'missing', 'pages_written') for e in files)}"
        found.append((f"pages, row missing, {label} files: at most {read} read (at "
                      f"{most_read['name']}); written {written} (target: 16 read, 12 written, "
                      f"one more for each new bitmap page)", read <= 16 and not over))
    engine = [e for e in results["files"] if e["kind"] == "engine" and e["rows"] in
              PRESENT_READS_BEFORE]
    if engine:
        reads = {e["name"]: sum(e["present"]["io"]["database_read"].values()) for e in engine}
        worse = [e for e in engine if reads[e["name"]] > PRESENT_READS_BEFORE[e["rows"]]
                 or _largest(e, "present", "pages_written") > 0]
        found.append(("pages, row present: database pages read "
                      + ", ".join(f"{reads[e['name']]} at {e['name']}" for e in engine)
                      + "; none written (target: no more than before the maps were read lazily: "
                      + ", ".join(str(PRESENT_READS_BEFORE[e["rows"]]) for e in engine) + ")",
                      not worse))
    return found


def _cpu(results):
    files = results["files"]
    found = []
    small = _by_rows(results, 1000)
    large = next((e for e in files if e["name"] == "1.9 GB"), None)
    for key, state in (("in_process", "warm"), ("in_process_cold", "caches emptied first")):
        if not all(key in e["missing"] for e in files):
            continue
        cpu = [e["missing"][key]["cpu_ms"] for e in files]
        found.append((f"engine CPU, row missing, {state}: at most {max(cpu):.2f} ms (target: under "
                      f"1 ms at every size)", max(cpu) < 1))
        if small and large:
            a, b = small["missing"][key]["cpu_ms"], large["missing"][key]["cpu_ms"]
            found.append((f"engine CPU, row missing, {state}: {b:.2f} ms at 1.9 GB against {a:.2f} "
                          f"ms at 1,000 rows, {b / a:.2f} times (target: at most 1.2)", b <= 1.2 * a))
    return found


def _whole(results):
    found = []
    for name, wanted in (("1,000,000 rows", 100), ("1.9 GB", 1000)):
        entry = next((e for e in results["files"] if e["name"] == name), None)
        if not entry:
            continue
        for outcome in ("missing", "present"):
            w = entry[outcome]["whole"]
            ours, sql, floor = (w[k]["median_ms"] for k in ("ours", "mdb_sql", "floor"))
            times = sql / ours
            # No registration can beat starting a process, nor a commit its syncs.
            syncs = statistics.median(f["sync_ms"] for f in w["ours"]["figures"])
            least = floor + syncs
            found.append((f"whole process, row {outcome}, {name}: ours {ours:.2f} ms against "
                          f"mdb-sql's {sql:,.0f} ms, {times:,.0f} times faster (target: "
                          f"{wanted:,}); the floor, /bin/true, takes {floor:.2f} ms"
                          + (f" and the commit's syncs {syncs:.2f} ms" if syncs else "")
                          + f", so at most {sql / least:,.0f} times is possible on this machine",
                          times >= wanted))
    return found


def _memory(results):
    peaks = [_largest(e, o, "peak_rss_kib") / 1024 for e in results["files"]
             for o in ("missing", "present")]
    spread = max(peaks) - min(peaks)
    return [(f"memory: the registration's process peaks between {min(peaks):.1f} and "
             f"{max(peaks):.1f} MiB over every file, {spread:.1f} MiB apart (target: within 5)",
             spread <= 5)]


def _start(results):
    s = results["startup"]
    ours, bare = s["program"], s["bare_window"]
    late = ours["median_ms"] - bare["median_ms"]
    more = (ours["peak_rss_kib"] - bare["peak_rss_kib"]) / 1024
    found = [(f"start: window mapped {ours['median_ms']:.1f} ms after exec against the bare Qt "
              f"window's {bare['median_ms']:.1f} ms, {late:+.1f} ms (target: within 10)",
              late <= 10),
             (f"start: program peak {ours['peak_rss_kib'] / 1024:.1f} MiB against the bare "
              f"window's {bare['peak_rss_kib'] / 1024:.1f} MiB, {more:+.1f} MiB (target: within 5)",
              more <= 5)]
    direct = results.get("startup_window_program")
    if direct:
        alone = direct["program"]["median_ms"] - direct["bare_window"]["median_ms"]
        found.append((f"start: lorvanta starting lorvanta-window {late:+.1f} ms against the bare "
                      f"window, lorvanta-window started directly (as the one program before) "
                      f"{alone:+.1f} ms, each against the bare window of its own turns (target: "
                      f"no slower than before)", None))
    return found


def _syncs(results):
    found = []
    for e in results["files"]:
        figures = e["missing"]["whole"]["ours"]["figures"]
        count = max(f["syncs"] for f in figures)
        spent = statistics.median(f["sync_ms"] for f in figures)
        floor = e["disk_floor"]["median_ms"]
        found.append((e["name"], count, spent, floor))
    text = ", ".join(f"{s:.1f} ms for {c} at {n}" for n, c, s, _ in found)
    floors = [f for *_, f in found]
    return [(f"syncs of the commit: {text}; the disk's floor, one 4 KiB write and "
             f"fsync, {min(floors):.2f} to {max(floors):.2f} ms in the same run", None)]


def _check(results):
    files = [e for e in results["files"] if "whole_file_check" in e]
    if not files:
        return []
    peaks = [(max(e["whole_file_check"][k]["peak_rss_kib"] for k in ("verify", "after_set_aside"))
              / 1024, e["name"]) for e in files]
    peak, at = max(peaks)
    found = [(f"whole-file check, memory: at most {peak:.1f} MiB (at {at}) (target: under 64 at 2 GB)",
              peak < 64)]
    large = next((e for e in files if e["name"] == "1.9 GB"), None)
    if large:
        c = large["whole_file_check"]
        found.append((f"whole-file check, time at 1.9 GB: {c['after_set_aside']['median_ms'] / 1000:.1f} s "
                      f"for the registration after a set-aside journal, {c['verify']['median_ms'] / 1000:.1f} s "
                      f"by jetdb verify, "
                      f"{c['verify']['pages_read']:,} pages read of the file's "
                      f"{c['verify']['pages_in_file']:,} (target: a few seconds)", None))
    return found


def _unattended(results):
    runs = results.get("unattended", [])
    hello = next((r for r in runs if r["name"] == "static hello-world"), None)
    ours = [r for r in runs if r["name"].startswith("lorvanta")]
    if not hello or not ours:
        return []
    quick = [r for r in ours if "1,000 rows" not in r["name"]]
    slowest = max(quick, key=lambda r: r["median_ms"])
    peak = lambda r: r.get("own_peak_kib", r["peak_rss_kib"])
    most = max(ours, key=peak)
    return [(f"runs without a window: the slowest of --version, --help and a refused option, "
             f"{slowest['name']}, {slowest['median_ms']:.2f} ms against the static hello-world's "
             f"{hello['median_ms']:.2f} ms, {slowest['median_ms'] / hello['median_ms']:.2f} times "
             f"(target: within 1.3)", slowest["median_ms"] <= 1.3 * hello["median_ms"]),
            (f"runs without a window: peak at most {peak(most) / 1024:.1f} MiB "
             f"({most['name']}) (target: under 4)", peak(most) < 4 * 1024)]


def targets(results):
    return (_pages(results) + _cpu(results) + _whole(results) + _memory(results)
            + _check(results) + _unattended(results) + _start(results) + _syncs(results))
