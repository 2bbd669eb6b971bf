#!/bin/sh
# `lorvanta-bench registration` prints valid JSON when the registration's
# message holds a line break (a failure: "Insert gagal." CR LF reason).
# Usage: failure_json_test.sh LORVANTA_BENCH DATABASE_WITHOUT_TBLTABEL
set -eu
# Without the shared test databases there is nothing to run on: skipped.
[ -f "$2" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" registration --db "$2" --work "$work" --runs 1 >"$work/out.json" || true
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert "\r\n" in r["failure"], r' "$work/out.json"
