#!/usr/bin/env bash
# Configures a build folder of the whole tree as the scripts build it:
#
#   scripts/configure.sh <folder> [cmake options...]
#
# A unity build (each target's sources compiled a batch at a time) with
# Ninja where it is installed; a folder configured before keeps its
# generator.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=$1
shift
generator=()
if [ ! -f "$top/$folder/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cd "$top"
cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "$@"
