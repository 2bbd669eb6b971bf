# The fuzz targets as fuzz/targets lists them: fuzz_targets prints their
# names; fuzz_target_field NAME COLUMN prints one column (3 dictionary, 4 seeds).
fuzz_targets() { grep -vE '^(#|$)' fuzz/targets | awk '{print $1}'; }
fuzz_target_field() { grep -vE '^(#|$)' fuzz/targets | awk -v t="$1" -v c="$2" '$1 == t {print $(c + 1)}'; }
