#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and runs every
# test.   scripts/test.sh [BUILD_DIR [CMAKE_ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/setup.sh "$@"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
