#!/usr/bin/env python3
"""Runs the benchmarks over a Release build and writes what they measured.

    run.py --build DIR --data DIR --out results.json [--sizes 1000,...] [--no-large] [--runs N]

For every file (databases.py) and both outcomes (row missing: the run that
inserts 06/455; row present: the run after it) it measures, side by side:

- whole processes from exec to exit, each started the same way (spawned by
  lorvanta-bench, no shell) on its own fresh, synced copy of the file:
  /bin/true (the harness's floor), our one-shot registration, mdb-sql's
  query, mdb-export piped into grep;
- the registration inside one process (lorvanta-bench registration): its
  steps and the engine's CPU with the process already warm;
- a 4 KiB write and fsync on the same disk, the floor of the commit's syncs;
- once more, untimed, under strace: which pages of which kind it read and wrote;
- the whole-file check: `lorvanta --check` with a journal set aside beside the
  file (the check every run makes then), and `jetdb verify`, with the pages it
  read.

Then the runs without a window (lorvanta --version, --help, a refused option,
--check and --no-window on the 1,000-row file) against /bin/true and a
statically linked hello-world, and the program's start on Xvfb against a
bare Qt window.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

import databases
import io_trace

QUERY = "select * from tblTabel where KdTab = '06' and KdRec = '455'"
LARGE_FILE = 500 * 1024 * 1024
FOLDER = "C:\\Tarvosel\\QOR54"


def run_json(argv, env=None, quiet=False):
    done = subprocess.run(argv, stdout=subprocess.PIPE, text=True, errors="replace",
                          stderr=subprocess.DEVNULL if quiet else None,
                          env=None if env is None else {**os.environ, **env})
    line = done.stdout.strip().splitlines()[-1] if done.stdout.strip() else "{}"
    result = json.loads(line)
    if done.returncode != 0 or not result.get("ok", True):
        sys.exit(f"benchmark failed: {' '.join(argv)}\n{line}")
    return result


def prefix(folder):
    """A Wine prefix whose C:\\Tarvosel\\QOR54 is where the contestant's copy goes."""
    root = os.path.abspath(os.path.join(folder, "prefix"))
    os.makedirs(os.path.join(root, "drive_c", "Tarvosel", "QOR54"), exist_ok=True)
    os.makedirs(os.path.join(root, "dosdevices"), exist_ok=True)
    link = os.path.join(root, "dosdevices", "c:")
    if not os.path.islink(link):
        os.symlink("../drive_c", link)
    return root, os.path.join(root, "drive_c", "Tarvosel", "QOR54", "dbQOR.mdb")


def contestants(build, copy):
    """Name, the programs to run (a "|" between two joins them by a pipe), the
    query written to stdin, and the text a found row shows in the output."""
    once = os.path.abspath(os.path.join(build, "bench", "lorvanta-register-once"))
    return [
        ("floor", ["/bin/true", copy], None, None),
        ("ours", [once], None, None),
        ("mdb_sql", ["mdb-sql", "-P", "-H", "-F", copy], QUERY + "\n", "06\t455\t"),
        ("mdb_export", ["mdb-export", "-H", copy, "tblTabel", "|", "grep", '^"06","455",'],
         None, '"06","455"'),
    ]


def whole_processes(bench, build, work, source, runs, tool_runs, present):
    results = {}
    for name in ("floor", "ours", "mdb_sql", "mdb_export"):
        root, copy = prefix(os.path.join(work, name))
        _, argv, query, match = next(c for c in contestants(build, copy) if c[0] == name)
        count = runs if name in ("floor", "ours") else tool_runs
        options = ["--runs", str(count), "--fresh", source, "--at", copy,
                   "--env", f"WINEPREFIX={root}"] + (["--input", query] if query else [])
        r = run_json([bench, "command"] + options + ["--"] + argv)
        outputs = r.pop("outputs")
        if name == "ours":
            figures = [json.loads(o) for o in outputs]
            wrong = [f["message"] for f in figures if f["message"] != "Selesai"]
            if wrong or r["exit_status"] != 0:
                sys.exit(f"the one-shot registration on {source} said: {wrong[:1]}")
            r["figures"] = figures
        if match is not None:
            found = {sum(match in line for line in o.splitlines()) for o in outputs}
            if found != {1 if present else 0}:
                sys.exit(f"{name} found {sorted(found)} rows 06/455 in {source}")
        results[name] = r
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    return results


def whole_file_check(args, bench, work, path, runs):
    """The registration while a journal lies set aside beside the file, which
    checks the whole file first (the journal made again before each run, as a
    run that finds the file whole renames it), and `jetdb verify`."""
    root, copy = prefix(os.path.join(work, "check"))
    lorvanta = os.path.join(args.build, "lorvanta")
    checks = []
    for _ in range(runs):
        open(copy + "-journal-not-applied", "w").close()
        r = run_json([bench, "command", "--runs", "1", "--fresh", path, "--at", copy,
                      "--env", f"WINEPREFIX={root}",
                      "--", lorvanta, "--folder", FOLDER, "--no-window"])
        if not r["outputs"][0].startswith("Selesai"):
            sys.exit(f"the registration after a set-aside journal on {path} said: {r['outputs'][0]!r}")
        checks.append(r)
    password = os.path.join(work, "password")
    with open(password, "w") as f:
        f.write(databases.PASSWORD + "\n")
    jetdb = os.path.join(args.build, "tools", "jetdb")
    verify = run_json([bench, "command", "--runs", str(runs), "--", jetdb, copy,
                       "--password-file", password, "verify"])
    said = verify.pop("outputs")[0]
    if "\nok, " not in "\n" + said:
        sys.exit(f"jetdb verify on {path} said: {said[-300:]}")
    counters = next(line for line in said.splitlines() if line.startswith("pages: "))
    verify["pages_read"] = int(counters.split(", ")[1].split()[0])
    verify["pages_in_file"] = int(counters.split(", ")[3].split()[0])
    shutil.rmtree(os.path.join(work, "check"), ignore_errors=True)
    times = sorted(c["median_ms"] for c in checks)
    return {"after_set_aside": {"runs": runs, "median_ms": times[len(times) // 2],
                                "min_ms": times[0], "max_ms": times[-1],
                                "peak_rss_kib": max(c["peak_rss_kib"] for c in checks)},
            "verify": verify}


def unattended(args, bench, work, source):
    """lorvanta's runs without a window, beside the floors of any process."""
    root, copy = prefix(os.path.join(work, "unattended"))
    shutil.copyfile(source, copy)
    lorvanta = os.path.join(args.build, "lorvanta")
    hello = os.path.join(args.build, "bench", "lorvanta-hello-static")
    runs = str(2 * args.runs + 1)
    cases = [("/bin/true", [], ["/bin/true"]),
             ("static hello-world", [], [hello]),
             ("lorvanta --version", [], [lorvanta, "--version"]),
             ("lorvanta --help", [], [lorvanta, "--help"]),
             ("lorvanta --bogus (refused)", [], [lorvanta, "--bogus"]),
             ("lorvanta --check, 1,000 rows", [], [lorvanta, "--folder", FOLDER, "--check"]),
             ("lorvanta --no-window, 1,000 rows", ["--fresh", source, "--at", copy],
              [lorvanta, "--folder", FOLDER, "--no-window"])]
    peak_of = os.path.join(args.build, "bench", "lorvanta-peak-of")
    peak_file = os.path.join(work, "peak")
    results = []
    for name, fresh, argv in cases:
        # The refused option's message on stderr, once a run, is not wanted in the log.
        r = run_json([bench, "command", "--runs", runs, *fresh, "--env", f"WINEPREFIX={root}",
                      "--"] + argv, quiet="--bogus" in argv)
        said = r.pop("outputs")[0]
        if "--no-window" in argv and not said.startswith("Selesai"):
            sys.exit(f"lorvanta --no-window said: {said!r}")
        # Once more, untimed, under a small parent: the program's own peak.
        if fresh:
            shutil.copyfile(source, copy)
        subprocess.run([peak_of, peak_file, *argv], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env={**os.environ, "WINEPREFIX": root})
        with open(peak_file) as f:
            r["own_peak_kib"] = int(f.read())
        results.append({"name": name, **r})
    shutil.rmtree(os.path.join(work, "unattended"), ignore_errors=True)
    return results


def measure_file(args, bench, work, entry):
    path = entry["path"]
    entry["file_bytes"] = os.path.getsize(path)
    tool_runs = args.mdbtools_runs if entry["file_bytes"] < LARGE_FILE else args.large_mdbtools_runs
    entry["disk_floor"] = run_json([bench, "disk-floor", "--work", work])
    # The file a registration left: 06/455 inserted by the engine.
    inserted = os.path.join(args.data, "inserted.mdb")
    driver = os.path.abspath(os.path.join(args.build, "bench", "lorvanta-register-once"))
    for outcome in ("missing", "present"):
        source = inserted if outcome == "present" else path
        entry[outcome] = {
            "in_process": run_json([bench, "registration", "--db", path, "--work",
                                    os.path.join(work, "in-process"), "--outcome", outcome,
                                    "--runs", str(args.in_process_runs)]),
            "whole": whole_processes(bench, args.build, work, source, args.runs, tool_runs,
                                     outcome == "present"),
        }
        if outcome == "missing":
            entry[outcome]["in_process_cold"] = run_json(
                [bench, "registration", "--db", path, "--work", os.path.join(work, "in-process"),
                 "--outcome", outcome, "--runs", str(args.in_process_runs), "--cold"])
        root, copy = prefix(os.path.join(work, "traced"))
        entry[outcome]["io"] = io_trace.trace(driver, root, copy, source)
        shutil.rmtree(os.path.join(work, "traced"), ignore_errors=True)
        if outcome == "missing":
            root, copy = prefix(os.path.join(work, "inserting"))
            shutil.copyfile(path, copy)
            said = json.loads(run_json([bench, "command", "--", driver],
                                       env={"WINEPREFIX": root})["outputs"][0])["message"]
            if said != "Selesai":
                sys.exit(f"the registration that makes the row-present file said: {said}")
            shutil.move(copy, inserted)
            entry["bitmap_pages_added"] = databases.bitmap_pages_added(path, inserted)
            shutil.rmtree(os.path.join(work, "inserting"), ignore_errors=True)
    entry["whole_file_check"] = whole_file_check(
        args, bench, work, path, args.check_runs if entry["file_bytes"] < LARGE_FILE else 1)
    os.remove(inserted)
    shutil.rmtree(work, ignore_errors=True)
    del entry["path"]
    return entry


def startup(args, bench):
    """The program and the bare window on a private Xvfb."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1280x1024x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    # lorvanta starting lorvanta-window, as the menu starts it; then the window
    # program started directly, as the one program was before the two.
    try:
        return {program: run_json([bench, "startup", "--program", os.path.join(args.build, program),
                                   "--bare", os.path.join(args.build, "bench", "lorvanta-bare-window"),
                                   "--work", os.path.join(args.data, "startup"),
                                   "--runs", str(args.startup_runs),
                                   "--watch-seconds", str(args.watch_seconds)],
                                  env={"DISPLAY": f":{display}"})
                for program in ("lorvanta", "lorvanta-window")}
    finally:
        server.terminate()
        server.wait()


def machine(folder):
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    fs = subprocess.run(["findmnt", "-no", "FSTYPE", "-T", folder], stdout=subprocess.PIPE,
                        text=True).stdout.strip()
    return {"cpus": os.cpu_count(), "load": load, "filesystem": fs}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--sizes", default="1000,10000,100000,1000000",
                        help="rows of the engine-made tblTabel files")
    parser.add_argument("--grown", default="25,150",
                        help="MiB of the Access-style grown files; empty for none")
    parser.add_argument("--no-large", action="store_true", help="leave out the 1.9 GB file")
    parser.add_argument("--runs", type=int, default=11, help="whole-process runs of ours")
    parser.add_argument("--in-process-runs", type=int, default=21,
                        help="runs of the registration inside one process (its CPU, its steps)")
    parser.add_argument("--mdbtools-runs", type=int, default=5)
    parser.add_argument("--large-mdbtools-runs", type=int, default=2,
                        help="mdbtools' runs on files past 500 MiB (a minute or more each)")
    parser.add_argument("--check-runs", type=int, default=3,
                        help="runs of the whole-file check on files under 500 MiB (one past)")
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--watch-seconds", type=float, default=1.0,
                        help="how long each window's memory is watched")
    parser.add_argument("--out", required=True)
    parser.add_argument("--revision", default="unknown", help="the source measured, for the record")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "lorvanta-bench")
    os.makedirs(args.data, exist_ok=True)
    work = os.path.join(args.data, "work")
    files = [databases.engine_made(args.build, args.data, int(s)) for s in args.sizes.split(",")]
    if not args.no_large:
        files.append(databases.engine_made_large(args.build, args.data))
    files += [databases.access_style_grown(args.build, args.data, int(s))
              for s in args.grown.split(",") if s]
    results = {"files": [], "machine": machine(args.data), "revision": args.revision}
    small = next((e for e in files if e.get("rows") == 1000), files[0])
    results["unattended"] = unattended(args, bench, work, small["path"])
    shutil.rmtree(work, ignore_errors=True)
    for entry in files:
        results["files"].append(measure_file(args, bench, work, entry))
        print(f"  {entry['name']} measured", file=sys.stderr, flush=True)
    results["page_encoding"] = run_json([bench, "page-encoding"])
    started = startup(args, bench)
    results["startup"], results["startup_window_program"] = started["lorvanta"], started["lorvanta-window"]
    results["machine"]["load_end"] = machine(args.data)["load"]
    with open(args.out, "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
