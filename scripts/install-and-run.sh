#!/usr/bin/env bash
# Fresh machine to running plug-in: installs what is missing, builds, installs the VST3 into
# ~/.vst3 and the LV2 into ~/.lv2, and starts the stand-alone app.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"

"$root/scripts/install-packages.sh"
"$root/scripts/build.sh"

artefacts="$build/Quillmarsh_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Quillmarsh.vst3" "$HOME/.lv2/Quillmarsh.lv2"
# -a keeps the build's file times: installing the same build again changes nothing a host
# remembers from its last scan.
cp -a "$artefacts/VST3/Quillmarsh.vst3" "$HOME/.vst3/"
cp -a "$artefacts/LV2/Quillmarsh.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Quillmarsh.vst3 and $HOME/.lv2/Quillmarsh.lv2"
# Hosts that keep a scan (Ardour) skip a plug-in whose files are newer than that scan, and
# sessions that use it then open without it.
echo "Rescan plug-ins in every host now: a host that scanned before this install cannot load the new build until it rescans."

if [ "${QUILLMARSH_NO_LAUNCH:-0}" != "1" ]; then
    exec "$artefacts/Standalone/Quillmarsh"
fi
