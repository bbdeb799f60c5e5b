# shellcheck shell=bash
# Sourced by the check scripts: a skip when a tool is missing, and a count of failures.

# Ends the script as skipped (77) when one of the named tools is not installed.
requireTools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (tools/install-deps.sh installs it)"
      exit 77
    fi
  done
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
