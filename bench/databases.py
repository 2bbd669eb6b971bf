"""The benchmark's databases, made in the data folder and kept there.

Engine-made files hold a tblTabel of 10^3..10^6 rows, made by jetcreate and
made again when jetcreate is newer. The 1.9 GB file (tblTabel at its largest,
9,899,901 rows, and two more tables after it) takes minutes to make: it is
made once and kept, with how long it took; delete it to have it made again.

Access-style grown files are laid out as Access does (every map inline),
tblTabel first and filled until the registration's row needs a new data page
and a new key page, then a filler table grown to the size: the users' files.
"""
import json
import mmap
import os
import subprocess
import time

PASSWORD = "CopperLeafStorm"
LARGE_TABLES = [("tblTabel", 9899901), ("tblArsip", 9899901), ("tblCatatan", 1000000)]


def jetcreate(build, path, tables, *options):
    argv = [os.path.join(build, "tools", "jetcreate"), "create", path, "--password", PASSWORD,
            *options]
    for name, rows, *shape in tables:
        argv += ["--table", name, "--rows", str(rows)] + (["--shape", shape[0]] if shape else [])
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def grow(build, path, table, *how):
    subprocess.run([os.path.join(build, "tools", "jetcreate"), "grow", path, "--password",
                    PASSWORD, "--table", table, *how], check=True, stdout=subprocess.DEVNULL)


def up_to_date(build, path):
    tool = os.path.join(build, "tools", "jetcreate")
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(tool):
        return True
    if os.path.exists(path):
        os.remove(path)
    return False


def engine_made(build, data, rows):
    """A tblTabel of `rows` rows; returns the file's entry."""
    path = os.path.join(data, f"tblTabel-{rows}.mdb")
    if not up_to_date(build, path):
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


def access_style_grown(build, data, mib):
    """tblTabel of 30 rows filled for the registration, a filler table to `mib` MiB."""
    path = os.path.join(data, f"grown-{mib}MB.mdb")
    if not up_to_date(build, path):
        partial = path + ".partial"
        if os.path.exists(partial):
            os.remove(partial)
        jetcreate(build, partial, [("tblTabel", 30), ("Filler", 0, "filler")], "--access-maps")
        grow(build, partial, "tblTabel", "--fill-for-registration")
        grow(build, partial, "Filler", "--to-mb", str(mib))
        os.rename(partial, path)
    return {"name": f"{mib} MB grown", "kind": "grown", "rows": None, "path": path}


def bitmap_pages_added(before, after):
    """Pages that are usage-map bitmap pages (type 5) in `after` and were not in
    `before`: what promoting a map to bitmap pages cost the file."""
    page = 4096
    with open(before, "rb") as a, open(after, "rb") as b:
        old = mmap.mmap(a.fileno(), 0, access=mmap.ACCESS_READ)
        new = mmap.mmap(b.fileno(), 0, access=mmap.ACCESS_READ)
        added = sum(1 for at in range(0, len(new), page)
                    if new[at] == 5 and (at >= len(old) or old[at] != 5))
        old.close()
        new.close()
    return added
