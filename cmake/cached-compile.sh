#!/usr/bin/env bash
# The compiler launcher: ccache, told where the clone is so that a clone elsewhere finds what
# this one compiled. Usage: cached-compile.sh SOURCE_DIR COMPILER ARGS...
#
# After making a precompiled header this writes a checksum of what went into it beside it (its
# command without the clone's folder, and the name and checksum of every file its depfile lists),
# which ccache hashes in the header's place (pch_external_checksum) for each file compiled with it.
# Clang writes the full paths of its inputs into the header, so a clone elsewhere would otherwise
# miss the cache for every such file; GCC's header is some 350 MB, which ccache would otherwise
# read for each of them. When any listed file cannot be read, no checksum is written, and ccache
# hashes the header itself: a checksum that left a file out would serve objects built against
# that file's old content.
#
# A file edited while it is compiled (a header saved during the build) gives a result that matches
# neither content: ccache may key it on what was read before the edit, and a checksum on what is
# there after. ccache's own look at include files' times is off under the include_file_mtime and
# include_file_ctime sloppiness (set below and by CI), so this script is also ccache's prefix
# command around the real compile: where any input of the compile (its depfile) changed since
# this script started, ccache keeps nothing of it and compiles it again without the cache. Nor is
# a precompiled header given a checksum when an input changed before the checksum was taken.
set -uo pipefail

# The depfile's inputs, each ended by a NUL, read as make reads them: "target: input input \" over
# several lines, where "\ " is a space within a name, "\#" a "#", "\\" a backslash and "$$" a "$".
# Names ending in an unescaped ":" are targets (the header itself, or phony targets) and left out.
depfile_inputs() {
    awk '
    function flush() {
        if (named && ! is_target) printf "%s%c", name, 0
        name = ""; named = 0; is_target = 0
    }
    {
        n = length($0)
        for (i = 1; i <= n; ++i) {
            c = substr($0, i, 1); next_c = substr($0, i + 1, 1)
            if (c == "\\" && (next_c == " " || next_c == "#" || next_c == "\\")) { name = name next_c; named = 1; ++i }
            else if (c == "\\" && i == n) { flush() }             # a line that goes on in the next
            else if (c == "$" && next_c == "$") { name = name "$"; named = 1; ++i }
            else if (c == " " || c == "\t") { flush() }
            else if (c == ":" && (next_c == " " || next_c == "\t" || i == n)) { is_target = 1; flush() }
            else { name = name c; named = 1 }
        }
        flush()
    }' "$1"
}

# The output and the depfile the compile's arguments name.
outputs_of() {
    local arg previous=""
    output="" depfile=""
    for arg in "$@"; do
        case "$previous" in
            -o) output="$arg" ;;
            -MF) depfile="$arg" ;;
        esac
        previous="$arg"
    done
}

# changed_since TIME: whether any file named on standard input (each name ended by a NUL) was
# modified, or its inode changed, at or after TIME (seconds since the epoch), or is gone.
changed_since() {
    local changed
    changed="$(find -files0-from - -maxdepth 0 \( -newermt "@$1" -o -newerct "@$1" \) -print -quit 2>/dev/null)" ||
        return 0
    [ -n "$changed" ]
}
# inputs_changed_since TIME DEPFILE: the same for the inputs the depfile lists. Without a depfile
# there is no list to look at.
inputs_changed_since() {
    [ -n "$2" ] && [ -f "$2" ] || return 1
    depfile_inputs "$2" | changed_since "$1"
}

# Run by ccache around the compiler (the launcher below names itself as ccache's prefix command).
# A compile whose inputs changed loses its output where ccache would store it (ccache then takes
# the compiler's standard output into a file of its own): ccache then stores nothing and runs the
# compile once more itself, without the cache, through here again. Where ccache stores nothing
# anyway (that second run, a compile it does not cache, ccache disabled), the output stays.
if [ -n "${QUILLMARSH_COMPILE_SINCE:-}" ]; then
    since="$QUILLMARSH_COMPILE_SINCE"
    export PATH="$QUILLMARSH_COMPILE_PATH"
    unset QUILLMARSH_COMPILE_SINCE QUILLMARSH_COMPILE_PATH
    "$@" || exit
    outputs_of "$@"
    if inputs_changed_since "$since" "$depfile"; then
        if [ -f "/proc/$$/fd/1" ] && [[ "$(readlink "/proc/$$/fd/1")" == *stdout* ]]; then
            rm -f "$output"
        else
            echo "cached-compile.sh: an input of $output changed while it was compiled: compiled without the compiler cache" >&2
        fi
    fi
    exit 0
fi

# When the launcher started, as find reads it, whatever the locale's decimal point.
since="${EPOCHREALTIME//[!0-9]/}"
since="${since%??????}.${since: -6}"
root="$1"
shift
# Clang makes a precompiled header with the header it holds named as "-Xclang -include -Xclang
# PATH", which ccache does not make relative as it does the rest: the full path made the command
# new in every clone, and the header was compiled again in each. Named from the build folder,
# where the compiler runs, it is the same in all of them.
args=("$@")
for ((i = 3; i < ${#args[@]}; ++i)); do
    if [ "${args[i - 3]}" = -Xclang ] && [ "${args[i - 2]}" = -include ] && [ "${args[i - 1]}" = -Xclang ]; then
        case "${args[i]}" in
            "$PWD"/*) args[i]="${args[i]#"$PWD"/}" ;;
        esac
    fi
done
set -- "${args[@]}"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_PCH_EXTSUM=true
# Direct mode keys a compile on the headers it read, not on where it looked: a header added to a
# folder searched before the one that held the header of that name would be served the old object.
# So direct mode is left on only with the names of every file such a header could be among in its
# key: the clone's files (git's list: tracked, and untracked but not ignored) and those in the
# include folders inside the clone or the build folder (ignored files too). A clone whose names
# differ misses direct mode and hashes what the preprocessor produces, which follows the search
# path (and still hits when that is the same). ccache hashes the include path variables in direct
# mode only; C and C++ ignore Objective-C's, which carries the key as a folder that cannot exist.
# Where no list can be had, direct mode is off: also when the clone is not a repository of its own,
# where git would list an enclosing repository's files (none, if that one ignores the clone).
file_names_key() {
    local arg previous="" dir found names=()
    [ -e "$root/.git" ] || return 1
    # It runs in its command substitution's subshell, which keeps these settings. The include
    # folders' names come from the shell's own globbing, sorted alike everywhere: every process
    # started for each compile adds to a warm build's time.
    shopt -s nullglob dotglob globstar
    LC_ALL=C
    for arg in "$@"; do
        dir=""
        case "$previous" in
            -I | -iquote | -isystem | -idirafter) dir="$arg" ;;
            *)
                case "$arg" in
                    -I?*) dir="${arg#-I}" ;;
                    -iquote?*) dir="${arg#-iquote}" ;;
                    -isystem?*) dir="${arg#-isystem}" ;;
                    -idirafter?*) dir="${arg#-idirafter}" ;;
                esac
                ;;
        esac
        previous="$arg"
        case "$dir" in
            /*) ;;
            "") continue ;;
            *) dir="$PWD/$dir" ;;
        esac
        # Folders outside the build folder and the clone (the framework's, the system's) add no
        # names, so their files are not walked: the framework's alone are some 2,000.
        case "$dir" in
            "$PWD" | "$PWD"/* | "$root" | "$root"/*) ;;
            *) continue ;;
        esac
        [ -d "$dir" ] || continue
        found=("$dir" "$dir"/**)
        # Named from the build folder or the clone, so that they are the same in every clone.
        case "$dir" in
            "$PWD" | "$PWD"/*) names+=(build "${found[@]#"$PWD"}") ;;
            *) names+=(clone "${found[@]#"$root"}") ;;
        esac
    done
    unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_COMMON_DIR GIT_OBJECT_DIRECTORY
    {
        git -C "$root" ls-files -z --cached --others --exclude-standard &&
            printf '%s\0' -- "${names[@]}"
    } | sha256sum
}
if key="$(file_names_key "$@" 2>/dev/null)" && [ -n "$key" ]; then
    export OBJC_INCLUDE_PATH="${OBJC_INCLUDE_PATH:+$OBJC_INCLUDE_PATH:}/nonexistent/file-names-${key%% *}"
else
    unset CCACHE_DIRECT
    export CCACHE_NODIRECT=true
fi
# Every file compiled with a precompiled header has the header (or its checksum file) hashed
# again: with the inode cache a file hashed once in a build is not read again for the next.
export CCACHE_INODECACHE=true

outputs_of "$@"

# The prefix command is looked up on PATH (ccache splits it at spaces, and a clone's path may have
# some); the compiler gets PATH back as it was. Any prefix already set (distcc, icecc) runs inside.
export QUILLMARSH_COMPILE_SINCE="$since" QUILLMARSH_COMPILE_PATH="$PATH"
export CCACHE_PREFIX="${0##*/}${CCACHE_PREFIX:+ $CCACHE_PREFIX}"
[[ "$0" != */* ]] || PATH="${0%/*}:$PATH"

if [[ "$output" != *.pch && "$output" != *.gch ]]; then
    exec ccache "$@"
fi

rm -f "$output.sum"
ccache "$@" || exit
if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
    exit 0 # no list of inputs: without a checksum ccache hashes the header itself
fi

# Each input's own checksum and name, from one sha256sum for all of them: a process per input
# (some thousand headers) took half a minute of a warm build, where starting a process is slow.
# pipefail: if the depfile or any file it lists cannot be read, the pipeline fails and no
# checksum stands.
inputs="$output.sum.inputs"
summed=no
depfile_inputs "$depfile" >"$inputs" && {
    printf '%s\n' "${@//"$root"/}"
    xargs -0 -r sha256sum -- <"$inputs" | while IFS= read -r line; do
        printf '%s\n' "${line/"  $root"/  }"
    done
} | sha256sum >"$output.sum.part" && summed=yes
# Looked at once the checksum is taken: an edit before then may be in it and not in the header.
if changed_since "$since" <"$inputs"; then
    rm -f "$output.sum.part"
elif [ "$summed" = yes ]; then
    mv "$output.sum.part" "$output.sum"
else
    echo "cached-compile.sh: an input of $output could not be read; the compiler cache hashes the header itself" >&2
    rm -f "$output.sum.part"
fi
rm -f "$inputs"
exit 0
