#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format (with .clang-format) makes
# of it; prints the places.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is not installed (make deps installs it)" >&2
    exit 1
fi
find src tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror
echo "check-format: every file is formatted"
