#!/usr/bin/env python3
"""Runs the benchmarks over a Release build and writes what they measured.

    run.py --build DIR --data DIR [--sizes 1000,10000,...] [--runs N] [--out results.json]

Databases of each size are made once with jetcreate and kept in --data (made
again when jetcreate is newer). Every registration run works on its own fresh
copy. mdbtools runs the same existence query on the same files: the one
without 06/455 and the one a registration left it in.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

PASSWORD = "CopperLeafStorm"
QUERY = "select * from tblTabel where KdTab = '06' and KdRec = '455'"


def run_json(argv):
    done = subprocess.run(argv, stdout=subprocess.PIPE, text=True)
    line = done.stdout.strip().splitlines()[-1] if done.stdout.strip() else "{}"
    result = json.loads(line)
    if done.returncode != 0 or not result.get("ok", True):
        sys.exit(f"benchmark failed: {' '.join(argv)}\n{line}")
    return result


def database(build, data, rows):
    path = os.path.join(data, f"tblTabel-{rows}.mdb")
    tool = os.path.join(build, "tools", "jetcreate")
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(tool):
        return path
    if os.path.exists(path):
        os.remove(path)
    subprocess.run([tool, "create", path, "--password", PASSWORD, "--table", "tblTabel",
                    "--rows", str(rows)], check=True, stdout=subprocess.DEVNULL)
    return path


def mdbtools(bench, path, runs, present):
    """mdb-sql's query and mdb-export filtered to the row, whole processes."""
    sql = ["sh", "-c", f'echo "{QUERY}" | mdb-sql -P -H -F "$0"', path]
    export = ["sh", "-c", """mdb-export -H "$0" tblTabel | grep '^"06","455",' || true""", path]
    results = {}
    for name, argv, match in (("mdb_sql", sql, "06\t455\t"), ("mdb_export", export, '"06","455"')):
        r = run_json([bench, "command", "--runs", str(runs), "--match", match, "--"] + argv)
        if r["matching_lines"] != (1 if present else 0):
            sys.exit(f"{name} found {r['matching_lines']} rows 06/455 in {path}")
        results[name] = r
    return results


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
    parser.add_argument("--sizes", default="1000,10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--mdbtools-runs", type=int, default=5)
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--watch-seconds", type=float, default=2.0,
                        help="how long the real program's memory is watched")
    parser.add_argument("--out", required=True)
    parser.add_argument("--revision", default="unknown", help="the source measured, for the record")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "lorvanta-bench")
    os.makedirs(args.data, exist_ok=True)
    work = os.path.join(args.data, "work")
    results = {"sizes": [], "startup": None, "machine": machine(args.data),
               "revision": args.revision}
    for rows in [int(s) for s in args.sizes.split(",")]:
        path = database(args.build, args.data, rows)
        entry = {"rows": rows, "file_bytes": os.path.getsize(path)}
        for outcome in ("missing", "present"):
            entry[outcome] = run_json([bench, "registration", "--db", path, "--work", work,
                                       "--outcome", outcome, "--runs", str(args.runs)])
        # The file the last run left: 06/455 inserted by the engine.
        inserted = os.path.join(args.data, f"tblTabel-{rows}-inserted.mdb")
        shutil.copyfile(os.path.join(work, "prefix", "drive_c", "Tarvosel", "QOR54", "dbQOR.mdb"),
                        inserted)
        entry["mdbtools_missing"] = mdbtools(bench, path, args.mdbtools_runs, False)
        entry["mdbtools_present"] = mdbtools(bench, inserted, args.mdbtools_runs, True)
        os.remove(inserted)
        results["sizes"].append(entry)
        print(f"  {rows} rows measured", file=sys.stderr)
    results["startup"] = run_json([bench, "startup", "--probe",
                                   os.path.join(args.build, "bench", "lorvanta-startup-probe"),
                                   "--program", os.path.join(args.build, "lorvanta"),
                                   "--work", os.path.join(args.data, "startup"),
                                   "--runs", str(args.startup_runs),
                                   "--watch-seconds", str(args.watch_seconds)])
    shutil.rmtree(work, ignore_errors=True)
    with open(args.out, "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
