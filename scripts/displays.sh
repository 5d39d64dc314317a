# Sourced by the scripts: ctest_on_displays BUILD JOBS [CTEST ARGS...] runs ctest in BUILD with
# JOBS tests at once, each on an X display (Xvfb) of its own.
# Most GUI tests spend their time waiting on timers and the X server, and a test that moves the
# pointer or shows windows needs its display to itself (tests/helpers/DisplayLock.h): on one
# shared display those tests ran one after another whatever the core count. ctest hands each
# test one of the displays as a resource (CTEST_RESOURCE_GROUP_0_DISPLAYS); the tests' main()
# points DISPLAY at it. Run without a resource file, the tests use whatever DISPLAY is set.
# It passes only when every test listed ran and passed (ctest_whole_suite, whole-suite.sh).
ctest_on_displays() {
    local build="$1" jobs="$2"
    shift 2
    local folder pids=() ids=() i status=0
    folder="$(mktemp -d)"
    for ((i = 0; i < jobs; i++)); do
        start_xvfb "$folder/display-$i"
        pids+=("$started_xvfb")
    done
    for ((i = 0; i < jobs; i++)); do
        local id
        id="$(xvfb_display_number "$folder/display-$i")" # a server that never started is left out
        [ -n "$id" ] || continue
        ids+=("{\"id\": \"$id\"}")
        start_settings_manager "$id" "$folder/settings-$i"
        [ -z "$started_settings_manager" ] || pids+=("$started_settings_manager")
    done
    if [ "${#ids[@]}" -eq 0 ]; then
        echo "no Xvfb display started" >&2
        status=1
    else
        printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' \
            "$(IFS=,; echo "${ids[*]}")" >"$folder/resources.json"
        ctest_whole_suite "$build" --resource-spec-file "$folder/resources.json" -j "${#ids[@]}" "$@" || status=$?
    fi
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    rm -rf "$folder"
    return "$status"
}

# The test displays' server options. -noreset: by default an X server starts itself over each
# time its last client leaves, compiling its keymap again (a tenth of a second of processor time),
# and every test that ends leaves it so. What a test leaves on its display (windows, grabs, focus)
# goes with its connection; each test places its windows and the pointer itself.
xvfb_options=(-screen 0 1280x1024x24 -noreset)

# start_settings_manager NUMBER FILE starts a settings manager (xsettingsd) on display NUMBER, as
# a desktop has one, with its settings written to FILE (kept until it ends), and leaves its
# process id in started_settings_manager (empty where there is none). Without one, the framework
# asks gsettings for the scale factor and the theme in every process that opens the display: a
# fork of the test process and two programs each time, 26 ms of processor time per Release test
# and 67 ms per sanitized one. It answers what gsettings answers on a machine left as installed
# (no scale factor set, so 1; the theme Adwaita), so nothing drawn changes, and a machine without
# it still runs every test. It ends with its display.
start_settings_manager() {
    started_settings_manager=""
    command -v xsettingsd >/dev/null || return 0
    printf 'Net/ThemeName "Adwaita"\nGdk/WindowScalingFactor 1\n' >"$2"
    DISPLAY=":$1" xsettingsd -c "$2" >/dev/null 2>&1 &
    started_settings_manager=$!
}

# start_xvfb FILE starts an X server of its own on a free display number (-displayfd), which it
# writes into FILE once it accepts clients; its process id is left in started_xvfb.
start_xvfb() {
    Xvfb -displayfd 3 "${xvfb_options[@]}" -nolisten tcp 3>"$1" >/dev/null 2>&1 &
    started_xvfb=$!
}

# xvfb_display_number FILE prints the display number start_xvfb writes into FILE, waiting up to
# 30 s for it; nothing for a server that never started.
xvfb_display_number() {
    local waited=0
    while ! grep -q '[0-9]' "$1" 2>/dev/null && [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    tr -dc '0-9' <"$1" 2>/dev/null || true
}
