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
cp -r "$artefacts/VST3/Quillmarsh.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Quillmarsh.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Quillmarsh.vst3 and $HOME/.lv2/Quillmarsh.lv2"

if [ "${QUILLMARSH_NO_LAUNCH:-0}" != "1" ]; then
    exec "$artefacts/Standalone/Quillmarsh"
fi
