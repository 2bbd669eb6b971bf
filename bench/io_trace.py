"""Where one registration's reads and writes go, file by file and page by page.

The one-shot registration runs once under strace (untimed). Every pread and
pwrite is put down to the database, its journal or its lock file; the
database's pages are told apart by their type byte in the file as it was
before the run (as the file reads after it, for pages the run added).
"""
import os
import re
import shutil
import subprocess

PAGE = 4096
KINDS = {0: "header", 1: "data", 2: "definition", 3: "index", 4: "index", 5: "map"}
CALL = re.compile(r"^(?:\d+\s+)?(pread64|pwrite64|read|write)\((\d+)<([^>]*)>.*?"
                  r"(?:,\s*(\d+))?\)\s*=\s*(\d+)$")


def page_kind(path, number):
    with open(path, "rb") as f:
        f.seek(number * PAGE)
        byte = f.read(1)
    return KINDS.get(byte[0], "other") if byte else "other"


def trace(driver, root, copy, source):
    """Runs the one-shot registration on a fresh copy of `source`; returns the
    database's pages read and written by kind, and the journal's and the lock
    file's bytes."""
    shutil.copyfile(source, copy)
    log = copy + ".strace"
    subprocess.run(["strace", "-f", "-qq", "-y", "-e", "trace=pread64,pwrite64,read,write",
                    "-e", "signal=none", "-o", log, driver], check=True,
                   stdout=subprocess.DEVNULL, env={**os.environ, "WINEPREFIX": root})
    read, written = {}, {}
    journal = lock = 0
    with open(log, errors="replace") as f:
        for line in f:
            m = CALL.match(line.strip())
            if not m:
                continue
            call, _, path, offset, count = m.groups()
            if path.endswith("-journal"):
                journal += int(count)
            elif path.endswith(".ldb"):
                lock += int(count)
            elif path.endswith(".mdb") and offset is not None:
                pages = read if call.startswith("pread") else written
                for number in range(int(offset) // PAGE, (int(offset) + int(count) - 1) // PAGE + 1):
                    pages[number] = None
    os.remove(log)

    def kinds(numbers):
        out = {}
        for n in numbers:
            before = page_kind(source, n) if n * PAGE < os.path.getsize(source) else None
            kind = before if before is not None else page_kind(copy, n)
            out[kind] = out.get(kind, 0) + 1
        return out

    return {"database_read": kinds(read), "database_written": kinds(written),
            "journal_bytes": journal, "lock_bytes": lock}
