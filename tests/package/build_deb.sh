#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack's DEB generator
# into WORK/package.deb.   build_deb.sh BUILD_DIR WORK
set -euo pipefail
build_dir=$1
work=$2
# No package from an earlier run stays behind for the tests that use it.
rm -rf "$work"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install cmake dpkg-dev)"
    exit 77
  fi
done

mkdir -p "$work"
start=$(date +%s%N)
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$work"/cpack/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made no single .deb: ${debs[*]}"
  exit 1
fi
cp "${debs[0]}" "$work/package.deb"
echo "built $(basename "${debs[0]}") in $((($(date +%s%N) - start) / 1000000)) ms"
