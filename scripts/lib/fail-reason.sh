# Sourced first by every script: strict mode, and a failing step ends the
# script with one line that names the command and its status (said once, by
# the script itself, not again by each subshell it was in).
set -Eeuo pipefail
trap 'fail_status=$?; [ "$BASH_SUBSHELL" -gt 0 ] || echo "${0##*/}: failed (status $fail_status): $BASH_COMMAND" >&2' ERR
