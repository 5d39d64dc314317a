#!/usr/bin/env bash
# The compiler launcher: ccache, told where the clone is so that a clone elsewhere finds what
# this one compiled. Usage: cached-compile.sh SOURCE_DIR COMPILER ARGS...
#
# After making a precompiled header this writes a checksum of what went into it beside it (its
# command without the clone's folder, and each file it read), which ccache hashes in the header's
# place (pch_external_checksum) for each file compiled with it. Clang writes the full paths of its
# inputs into the header, so a clone elsewhere would otherwise miss the cache for every such file;
# GCC's header is some 350 MB, which ccache would otherwise read for each of them.
set -uo pipefail
root="$1"
shift
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_PCH_EXTSUM=true
# A file compiled with a precompiled header still lists the header among its inputs, and ccache
# checks each input's hash on a hit: with the inode cache the 350 MB header is read once per
# build rather than once per file.
export CCACHE_INODECACHE=true

output="" depfile="" previous=""
for arg in "$@"; do
    case "$previous" in
        -o) output="$arg" ;;
        -MF) depfile="$arg" ;;
    esac
    previous="$arg"
done

if [[ "$output" != *.pch && "$output" != *.gch ]]; then
    exec ccache "$@"
fi

rm -f "$output.sum"
ccache "$@" || exit
if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
    exit 0 # no list of inputs: without a checksum ccache hashes the header itself
fi
{
    printf '%s\n' "${@//"$root"/}"
    # The depfile: "output: input input \" over several lines; its first word is the output.
    sed -e 's/\\$//' "$depfile" | tr ' ' '\n' | sed -e '/^$/d' -e '1d' | while read -r input; do
        printf '%s\n' "${input#"$root"}"
        cat "$input"
    done
} | sha256sum >"$output.sum.part" && mv "$output.sum.part" "$output.sum"
