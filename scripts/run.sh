#!/usr/bin/env bash
# Builds Fennora and starts it; an optional file path goes on to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" >&2
exec "$here/build/fennora" "$@"
