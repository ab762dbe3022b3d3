#!/usr/bin/env bash
# Builds Fennora and runs the whole test suite headless; ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 300 "$@"
