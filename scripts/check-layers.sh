#!/usr/bin/env bash
# Checks the include rules of the source tree; prints every breach and fails if there is one.
#  - Inside src/platform a folder includes only itself and the folders it is built on.
#  - A program layer includes only itself and the layers below it; no Qt header and no socket
#    header above the platform; platform-internal headers stay inside the platform. The
#    command-line program is the exception for the system's socket headers: it runs its own
#    event loop. It has no Qt at all.
#  - The hex codec, the stopwatch and the page settings need no windows (the codec not even
#    the platform), so that a program without windows can link them.
#  - Every .cpp under src/, tests/ and bench/ is named in a CMakeLists.txt of its directory
#    or one above it, so no file is left out of a build.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder or layer may include besides itself: the dependency table of the design.
declare -A ALLOWED=(
    [platform/core]=""
    [platform/net]="platform/core"
    [platform/gdi]="platform/core"
    [platform/window]="platform/core platform/gdi"
    [platform/desktop]="platform/core platform/gdi"
    [platform/controls]="platform/core platform/gdi platform/window"
    [platform/dialogs]="platform/core platform/gdi platform/window platform/desktop platform/controls"
    [platform/docview]="platform/core platform/gdi platform/window platform/desktop"
    [settings]=""
    [res]="platform settings"
    [common]="platform res settings"
    [about]="platform res settings"
    [container]="platform common about res settings"
    [pages]="platform container common about res settings"
    [app]="platform pages container common about res settings"
    [cli]="platform/core platform/net settings common/PageSettings.h common/PageState.h common/PageTexts.h common/BlockText.h common/HexCodec.h common/Stopwatch.h common/ElapsedText.h common/PersistedFields.h common/SendOptions.h common/SendRules.h common/SocketReason.h"
)

# Files that need less than their layer: the window-free part of common, which
# tarvex_common_base builds on core and the settings alone. Such a file includes its own
# header and what it lists.
declare -A FILE_ALLOWED=(
    [common/HexCodec]=""
    [common/Stopwatch]="platform/core"
    [common/PersistedFields]="platform/core settings"
    [common/PageSettings]="platform/core settings common/PersistedFields.h"
    [common/PageTexts]="platform/core"
    [common/PageState]=""
    [common/SendOptions]=""
    [common/SendHistory]=""
    [common/SocketReason]="platform/net"
    [common/SendRules]="settings common/SendOptions.h"
)

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

# The unit an included or including path belongs to: platform/<folder> inside the platform,
# the top folder elsewhere.
unit_of() {
    case "$1" in
    platform/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    *) echo "${1%%/*}" ;;
    esac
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
    local file=$1 rel=${1#src/} unit line include target key=${1#src/} who allowed
    key=${key%.*}
    unit=$(unit_of "$rel")
    if [[ -z ${ALLOWED[$unit]+set} ]]; then
        fail "$file: in no known folder or layer ($unit)"
        return
    fi
    who=$unit allowed=${ALLOWED[$unit]}
    if [[ -n ${FILE_ALLOWED[$key]+set} ]]; then
        who=$key allowed="$key.h ${FILE_ALLOWED[$key]}"
    fi
    while IFS= read -r line; do
        include=${line#*:}
        include=${include#*\#include }
        if [[ $include == \<Q* && $unit != platform/* ]]; then
            fail "$file:${line%%:*}: Qt header $include above the platform"
            continue
        fi
        if [[ $include =~ ^\<(sys/socket|netinet/|arpa/|netdb) && $unit != platform/* && $unit != cli ]]; then
            fail "$file:${line%%:*}: socket header $include above the platform"
            continue
        fi
        [[ $include == \"*/*\" ]] || continue
        include=${include//\"/}
        target=$(unit_of "$include")
        [[ -n ${ALLOWED[$target]+set} || $target == platform ]] || continue
        if [[ $include == platform/* && $unit != platform/* ]] && is_internal "$include"; then
            fail "$file:${line%%:*}: $include is platform-internal"
        elif [[ $target != "$who" ]] && ! covered "$include" "$allowed"; then
            fail "$file:${line%%:*}: $who may not include $include"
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
echo "check-layers: the include rules hold"
