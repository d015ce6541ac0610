#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds the project into ./build:
#
#   scripts/setup.sh                  everything: program, tests, benchmarks
#                                     (with the virtual display and window
#                                     manager of the window test)
#   scripts/setup.sh --program        only the program and what it needs to
#                                     run (the invoice layout models)
#   scripts/setup.sh --packages-only  the packages of everything, nothing built
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(
  build-essential cmake pkg-config ccache ninja-build lld
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsqlite3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core poppler-utils
)
# The window test runs a second time on a virtual display under a real
# window manager, which it drives from outside as a clerk's mouse would:
# the tests need these, the program does not.
if [ "${1:-}" != "--program" ]; then
  packages+=(xvfb xauth openbox x11-utils xdotool)
  # The share test mounts one folder twice through sshfs from an sshd of
  # its own.
  packages+=(sshfs openssh-server openssh-client)
  # The lock test runs a second workstation with its clock set apart.
  packages+=(libfaketime)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando pacotes: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--packages-only" ] && exit 0

export CCACHE_BASEDIR="$top"
jobs=$(nproc 2>/dev/null || echo 2)
# Line tables are all the debugging information a stack needs, and the
# build from nothing compiles a third faster with them alone. A unity build
# compiles each target's sources a batch at a time (the headers are read
# once a batch, not once a file); Ninja compiles a library's sources while
# the libraries below it are still being archived.
"$top/scripts/configure.sh" build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
if [ "${1:-}" = "--program" ]; then
  cmake --build build -j "$jobs" --target quelvo
else
  cmake --build build -j "$jobs"
fi
