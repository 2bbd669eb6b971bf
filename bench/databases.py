"""The benchmark's databases, made in the data folder and kept there.

Engine-made files hold a tblTabel of 10^3..10^6 rows, made by jetcreate and
made again when jetcreate is newer. The 1.9 GB file (tblTabel at its largest,
9,899,901 rows, and two more tables after it) takes minutes to make: it is
made once and kept, with how long it took; delete it to have it made again.
"""
import json
import os
import subprocess
import time

PASSWORD = "CopperLeafStorm"
LARGE_TABLES = [("tblTabel", 9899901), ("tblArsip", 9899901), ("tblCatatan", 1000000)]


def jetcreate(build, path, tables):
    argv = [os.path.join(build, "tools", "jetcreate"), "create", path, "--password", PASSWORD]
    for name, rows in tables:
        argv += ["--table", name, "--rows", str(rows)]
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def engine_made(build, data, rows):
    """A tblTabel of `rows` rows; returns the file's entry."""
    path = os.path.join(data, f"tblTabel-{rows}.mdb")
    tool = os.path.join(build, "tools", "jetcreate")
    if not (os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(tool)):
        if os.path.exists(path):
            os.remove(path)
        jetcreate(build, path, [("tblTabel", rows)])
    return {"name": f"{rows:,} rows", "kind": "engine", "rows": rows, "path": path}


def engine_made_large(build, data):
    """The 1.9 GB file, made once; its entry says how long the making took."""
    path = os.path.join(data, "engine-1.9GB.mdb")
    record = path + ".json"
    if not (os.path.exists(path) and os.path.exists(record)):
        partial = path + ".partial"
        if os.path.exists(partial):
            os.remove(partial)
        print("  making the 1.9 GB file (a few minutes, once)", flush=True)
        start = time.monotonic()
        jetcreate(build, partial, LARGE_TABLES)
        seconds = time.monotonic() - start
        os.rename(partial, path)
        with open(record, "w") as f:
            json.dump({"seconds": seconds, "tables": LARGE_TABLES}, f)
    with open(record) as f:
        made = json.load(f)
    return {"name": "1.9 GB", "kind": "engine", "rows": LARGE_TABLES[0][1], "path": path,
            "made_seconds": made["seconds"]}
