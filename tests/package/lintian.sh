#!/usr/bin/env bash
# Checks the Debian package with lintian: no errors. Warnings and notes are
# shown, not failed on.   lintian.sh WORK
set -uo pipefail
work=$1
if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian is not installed (apt-get install lintian)"
  exit 77
fi
deb=$work/package.deb
if [ ! -f "$deb" ]; then
  echo "SKIP: no package was built (see package_deb)"
  exit 77
fi
start=$(date +%s%N)
# lintian leaves a cache folder of its ELF reader in TMPDIR: one of our own,
# removed afterwards.
scratch=$work/lintian-tmp
rm -rf "$scratch"
mkdir -p "$scratch"
report=$(TMPDIR=$scratch lintian --pedantic --fail-on error "$deb" 2>&1)
status=$?
rm -rf "$scratch"
grep -v 'running with root privileges' <<<"$report"
echo "lintian took $((($(date +%s%N) - start) / 1000000)) ms"
if [ "$status" -ne 0 ] || grep -q '^E: ' <<<"$report"; then
  echo "FAIL: lintian found errors"
  exit 1
fi
echo "lintian: no errors"
