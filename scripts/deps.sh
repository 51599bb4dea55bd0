#!/usr/bin/env bash
# Installs the Debian packages that the named sets need, and nothing when all of them are
# present already.
#   build  building and running the program, and making its package (the default)
#   test   the tests, on top of build
#   bench  the benchmarks, on top of build
# Usage: scripts/deps.sh [build] [test] [bench]
set -euo pipefail
build=(
  build-essential cmake ninja-build pkg-config file
  qt6-base-dev qt6-base-dev-tools libgl-dev nlohmann-json3-dev
  fonts-wqy-microhei
)
test=(
  googletest libgtest-dev libgmock-dev qt6-base-private-dev locales appstream desktop-file-utils
  clang-format xvfb xauth openbox libxcb1-dev socat
)
bench=(libbenchmark-dev qt6-base-private-dev socat ncat)

packages=("${build[@]}")
for set in "$@"; do
  case $set in
  build) ;;
  test) packages+=("${test[@]}") ;;
  bench) packages+=("${bench[@]}") ;;
  *) echo "deps.sh: unknown set '$set' (build, test, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
