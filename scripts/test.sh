#!/usr/bin/env bash
# Sets up what the tests need on a fresh Debian 12 machine (the programs'
# packages, GoogleTest, Benchmark, tmux and the package tools the package's
# tests use), builds the programs, tests and benchmarks, and runs every test.
#   scripts/test.sh [BUILD_DIR [CMAKE_ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
# The tests and benchmarks on, also in a build folder the demo configured
# without them; CMAKE_ARGS come after, so they can turn the benchmarks off.
SROM_SETUP=tests scripts/setup.sh "$build_dir" -DSROM_TESTS=ON -DSROM_BENCH=ON "$@"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
