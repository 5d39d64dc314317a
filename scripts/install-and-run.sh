#!/usr/bin/env bash
# Fresh machine to running plug-in: installs what is missing, builds the formats it installs
# and the stand-alone app (scripts/run-tests.sh builds the rest), installs the VST3 into
# ~/.vst3 and the LV2 into ~/.lv2, and starts the stand-alone app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"

"$root/scripts/install-packages.sh"
"$root/scripts/build.sh" Quillmarsh_VST3 Quillmarsh_LV2 Quillmarsh_Standalone

artefacts="$build/Quillmarsh_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Quillmarsh.vst3" "$HOME/.lv2/Quillmarsh.lv2"
# -a keeps the build's file times: installing the same build again changes nothing a host
# remembers from its last scan.
cp -a "$artefacts/VST3/Quillmarsh.vst3" "$HOME/.vst3/"
cp -a "$artefacts/LV2/Quillmarsh.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Quillmarsh.vst3 and $HOME/.lv2/Quillmarsh.lv2"

rescan="Rescan plug-ins in every host now: a host that scanned before this install cannot load the new build until it rescans."
if [ "${QUILLMARSH_NO_LAUNCH:-0}" = "1" ]; then
    # Hosts that keep a scan (Ardour) skip a plug-in whose files are newer than that scan, and
    # sessions that use it then open without it.
    echo "$rescan"
    exit 0
fi

# The app's log goes to a file, so the notice stays the last thing on the terminal.
log_dir="${XDG_STATE_HOME:-$HOME/.local/state}/Quillmarsh"
mkdir -p "$log_dir"
log="$log_dir/standalone.log"
echo "Starting the stand-alone app (its log: $log; it starts with the input muted: Settings..., untick \"Mute audio input\")."
echo "$rescan"
exec "$artefacts/Standalone/Quillmarsh" >"$log" 2>&1
