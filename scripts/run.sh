#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Only the program is built (with its layout models), no test or benchmark.
"$top/scripts/setup.sh" --program
# Program and system folders stay writable: by default both live under the
# user's own data folder unless the caller chose others.
export QUELVO_HOME="${QUELVO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/quelvo}"
export QUELVO_SYSTEM_DIR="${QUELVO_SYSTEM_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/quelvo}"
mkdir -p "$QUELVO_HOME" "$QUELVO_SYSTEM_DIR"
# The invoice layout models go beside the program.
cp -u "$top"/build/src/VELPAR*.CFG "$QUELVO_HOME"/
exec "$top/build/src/quelvo" "$@"
