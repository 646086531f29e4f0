#!/usr/bin/env bash
# Builds the Debian package of the suite from this checkout: the programs with
# Debian's hardening flags in build-deb/ (or BUILD_DIR, through setup.sh, which
# installs what is missing), the .deb with CPack's DEB generator, then a
# lintian check when lintian is installed. Prints the package's path last.
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-deb}

# What dpkg-buildflags gives with hardening=+all on Debian 12, less the debug
# information, which the package strips anyway.
cxxflags="-O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
ldflags="-Wl,-z,relro -Wl,-z,now"

echo "== build in $build_dir"
SROM_SETUP=package scripts/setup.sh "$build_dir" -DSROM_TESTS=OFF -DSROM_BENCH=OFF -DSROM_FUZZ=OFF -DSROM_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"

echo "== package"
out=$build_dir/package
rm -rf "$out"
cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/*.deb)
dpkg-deb --field "$deb"

if command -v lintian >/dev/null 2>&1; then
  echo "== lintian"
  start=$(date +%s)
  status=0
  # lintian leaves a cache folder of its ELF reader in TMPDIR: one of its
  # own, removed afterwards.
  scratch=$(mktemp -d)
  report=$(TMPDIR=$scratch lintian --pedantic --fail-on error "$deb" 2>&1) || status=$?
  rm -rf "$scratch"
  printf '%s\n' "$report" | grep -v 'running with root privileges' || true
  echo "lintian took $(($(date +%s) - start)) s"
  if [ "$status" -ne 0 ]; then
    echo "lintian found errors" >&2
    exit 1
  fi
else
  echo "lintian is not installed; the package was not checked (apt-get install lintian)"
fi
echo "$deb"
