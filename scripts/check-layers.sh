#!/usr/bin/env bash
# Checks the rules of the source tree the build cannot keep; prints every breach and fails if
# there is one. Which folder may include or call which is the build's: each folder is a
# library that shows only its own folder to what links it (cmake/TarvexLayers.cmake).
#  - A project include names its folder ("common/HexCodec.h"): a bare name would find a file
#    beside the includer whatever the library links.
#  - No socket header above the platform, and no platform-internal header: the system's
#    headers are on every include path, and an internal header's folder is on that of every
#    library that links it. The command-line program is the exception for the system's socket
#    headers: it runs its own event loop.
#  - In the window-free part of common, the hex codec and the page states need nothing else
#    and the stopwatch and the page texts only core, though their library may use more.
#  - Every .cpp under src/, tests/ and bench/ is named in a CMakeLists.txt of its directory
#    or one above it, so no file is left out of a build.
set -euo pipefail
cd "$(dirname "$0")/.."

# Files that need less than their library: such a file includes its own header and what it
# lists.
declare -A FILE_ALLOWED=(
    [common/HexCodec]=""
    [common/Stopwatch]="platform/core"
    [common/PersistedFields]="platform/core settings text"
    [common/PageSettings]="platform/core settings common/PersistedFields.h"
    [common/PageTexts]="platform/core platform/net/SocketAddress.h"
    [common/PageState]=""
    [common/SendOptions]=""
    [common/SendHistory]=""
    [common/SocketReason]="platform/net"
    [common/BindChoice]="platform/core platform/net"
    [common/SendRules]="text common/SendOptions.h"
)

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

# Whether `include` (a path under src/) is within what `allowed` lists: a folder covers
# everything under it, a file only itself.
covered() {
    local include=$1 entry
    for entry in $2; do
        [[ $include == "$entry" || $include == "$entry"/* ]] && return 0
    done
    return 1
}

is_internal() {
    head -n 3 "src/$1" 2>/dev/null | grep -q "Platform-internal"
}

check_file() {
    local file=$1 rel=${1#src/} line include key allowed=""
    key=${rel%.*}
    local restricted=no
    if [[ -n ${FILE_ALLOWED[$key]+set} ]]; then
        restricted=yes allowed="$key.h ${FILE_ALLOWED[$key]}"
    fi
    while IFS= read -r line; do
        include=${line#*:}
        include=${include#*\#include }
        if [[ $include =~ ^\<(sys/socket|netinet/|arpa/|netdb) && $rel != platform/* && $rel != cli/* ]]; then
            fail "$file:${line%%:*}: socket header $include above the platform"
            continue
        fi
        [[ $include == \"* ]] || continue
        include=${include#\"}
        include=${include%%\"*}
        if [[ $include != */* && $include != *.inc ]]; then
            fail "$file:${line%%:*}: \"$include\" names no folder"
            continue
        fi
        if [[ $include == *..* ]]; then
            fail "$file:${line%%:*}: \"$include\" climbs out of its folder"
            continue
        fi
        if [[ $include == platform/* && $rel != platform/* ]] && is_internal "$include"; then
            fail "$file:${line%%:*}: $include is platform-internal"
        elif [[ $restricted == yes ]] && ! covered "$include" "$allowed"; then
            fail "$file:${line%%:*}: $key may not include $include"
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
}

while IFS= read -r file; do
    check_file "$file"
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

# Every source file is in a source list.
while IFS= read -r file; do
    dir=$(dirname "$file") name=$(basename "$file") listed=no
    while :; do
        if [[ -f $dir/CMakeLists.txt ]] && grep -q "\b${name//./\\.}\b" "$dir/CMakeLists.txt"; then
            listed=yes
            break
        fi
        [[ $dir == */* ]] || break
        dir=${dir%/*}
    done
    [[ $listed == yes ]] || fail "$file: named in no CMakeLists.txt"
done < <(find src tests bench -name '*.cpp' | sort)

if ((failures > 0)); then
    echo "check-layers: $failures breach(es)" >&2
    exit 1
fi
echo "check-layers: the rules the build cannot keep hold"
