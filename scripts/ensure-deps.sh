#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build the project:
#   scripts/ensure-deps.sh [--tests]
# Without --tests: CMake, a C++ compiler, libpng (the replay writes PNG files
# with it, velcomp reads them), the JSON and XML libraries velcomp writes its
# machine-readable reports with, OpenSSL's crypto library (the base64 and
# hashes of its HTML report), help2man (the man pages) and dpkg-dev
# (dpkg-shlibdeps finds the Debian package's dependencies); with it, also GoogleTest, GoogleMock
# and Google Benchmark, and the tools velcomp's benchmark runs beside it (GNU
# diff and cmp, numdiff, GNU time), and Chromium with Python 3, with which a
# test opens the HTML report.
# Packages are installed with apt-get only when something is missing; without
# root rights the command to run is printed instead.
set -euo pipefail

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v c++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || command -v ninja >/dev/null 2>&1 \
  || missing+=(make)
[ -f /usr/include/png.h ] || missing+=(libpng-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -f /usr/include/pugixml.hpp ] || missing+=(libpugixml-dev)
[ -f /usr/include/openssl/evp.h ] || missing+=(libssl-dev)
command -v help2man >/dev/null 2>&1 || missing+=(help2man)
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
if [ "${1:-}" = "--tests" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  command -v cmp >/dev/null 2>&1 || missing+=(diffutils)
  command -v numdiff >/dev/null 2>&1 || missing+=(numdiff)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v chromium >/dev/null 2>&1 || missing+=(chromium)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "missing: ${missing[*]}; install them, for example with" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
