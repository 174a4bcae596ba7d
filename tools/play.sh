#!/usr/bin/env bash
# Installs the packages, builds Release into build/ (the sample data with it)
# and runs the game: in a window when there is a display. Without one it runs
# headless, in folders of its own, until the main menu has shown (at most 60
# seconds), walks it as a new player would through commands appended to its
# input file (LUME_HEADLESS_INPUT), picturing the screens on the way, ends it as
# a desktop session would (SIGTERM) and keeps its last frame in build/lume.png.
# What the programs print of their own goes to build/play.log.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLUME_SANITIZE=OFF -DLUME_DEVELOPER_TOOLS=OFF -DLUME_BUILD_TESTS=OFF -DLUME_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
# The programs' own lines (the display they found, the statistics and log lines
# of the screens they run, their frame counts at the end) go to build/play.log;
# the terminal shows what this script does and what went wrong.
output=build/play.log
: > "$output"
# The end of the programs' own lines, after a failure.
show_output() {
  echo "The end of $output:" >&2
  tail -n 20 "$output" >&2
}
# A step that fails shows them before the script stops.
trap show_output ERR
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  status=0
  build/bin/lume "$@" >> "$output" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "The game ended with status $status." >&2
    show_output
  fi
  exit "$status"
fi
echo "No display: running the game headless until its main menu shows (at most 60 seconds)."
run_home=$(mktemp -d)
trap 'rm -rf "$run_home"' EXIT
log="$run_home/data/Brenlow Tasko/Veltrania/LogFile.txt"
input="$run_home/input.txt"
: > "$input"
env LUME_HEADLESS=1 LUME_HEADLESS_PNG=build/lume.png LUME_HEADLESS_INPUT="$input" \
  XDG_DATA_HOME="$run_home/data" XDG_CONFIG_HOME="$run_home/config" build/bin/lume "$@" >> "$output" 2>&1 &
game=$!
# Waits (at most $2 tenths of a second) until the log holds the text $1.
logged() {
  for _ in $(seq "$2"); do
    grep -qsF "$1" "$log" && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Pictures the game's last frame in build/$1.png.
shot() {
  rm -f "build/$1.png"
  echo "shot $PWD/build/$1.png" >> "$input"
  for _ in $(seq 100); do
    [ -f "build/$1.png" ] && { echo "Written: build/$1.png ($2)"; return 0; }
    sleep 0.1
  done
  echo "No picture build/$1.png" >&2
}
shown=0
if logged "AddedToManager - TMenuScreen" 600; then
  shown=1
  # The menu fades in and the name entry slides in a moment later.
  sleep 4
  # A new player names the profile; the name frame then shows it.
  echo "click 512 405" >> "$input"
  echo "type Ann" >> "$input"
  echo "key return" >> "$input"
  sleep 4
  shot lume-menu "the main menu with the player's name"
  # Escape asks whether to quit; the red sign says no.
  echo "key escape" >> "$input"
  sleep 2
  shot lume-quit "the quit question"
  echo "click 582 424" >> "$input"
  sleep 2
  # Play: the camp's arrival plays its cutscene (skipped); ten seconds in the camp.
  echo "click 780 210" >> "$input"
  if logged "AddedToManager - Cutscene" 600; then
    sleep 2
    echo "click 960 730" >> "$input"
  fi
  if logged "RemovedFromManager - Cutscene" 1200; then
    sleep 10
    shot lume-location-a "location A after ten seconds of play"
    # The tutorial's first step asks for the chest; its next points at the
    # excavations, whose hover text then shows beside the pointer.
    echo "click 300 280" >> "$input"
    sleep 4
    echo "move 900 280" >> "$input"
    sleep 2
    shot lume-location-a-hover "location A's excavations under the pointer, with their hover text"
  else
    echo "Location A did not show." >&2
  fi
fi
kill -TERM "$game" 2>/dev/null || true
status=0
wait "$game" || status=$?
if [ "$shown" -ne 1 ]; then
  echo "The main menu did not show (the game ended with status $status). The end of its log:" >&2
  tail -n 20 "$log" >&2 2>/dev/null || true
  show_output
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "The game did not quit cleanly on SIGTERM (status $status)." >&2
  show_output
  exit "$status"
fi
echo "The main menu showed; the game's last frame is in build/lume.png."
# The notebook opens from the bar once location B's end has shown it: a second
# run on a profile that stands at D (written by build/bin/quicklook) plays on and
# opens it from the bar; its first opening walks through its tutorial.
notebook_home=$(mktemp -d)
trap 'rm -rf "$run_home" "$notebook_home"' EXIT
env XDG_DATA_HOME="$notebook_home/data" XDG_CONFIG_HOME="$notebook_home/config" build/bin/quicklook TLocationD \
  >> "$output"
log="$notebook_home/data/Brenlow Tasko/Veltrania/LogFile.txt"
input="$notebook_home/input.txt"
: > "$input"
env LUME_HEADLESS=1 LUME_HEADLESS_INPUT="$input" \
  XDG_DATA_HOME="$notebook_home/data" XDG_CONFIG_HOME="$notebook_home/config" build/bin/lume "$@" >> "$output" 2>&1 &
game=$!
if logged "AddedToManager - TMenuScreen" 600; then
  sleep 6
  echo "click 780 210" >> "$input"
  if logged "in 'TLocationD'" 1200; then
    sleep 8
    echo "click 60 728" >> "$input"
    if logged "AddedToManager - NotebookScreen" 100; then
      for step in 1 2 3 4; do
        sleep 3
        shot "lume-notebook-$step" "the notebook, its tutorial's step $step"
        echo "click 300 400" >> "$input"
      done
    else
      echo "The notebook did not open." >&2
    fi
  else
    echo "Location D did not show." >&2
  fi
fi
kill -TERM "$game" 2>/dev/null || true
wait "$game" || true
# The showcase pictures what the framework draws beyond the game so far.
env LUME_HEADLESS=1 build/bin/showcase --png build/showcase.png >> "$output" 2>&1
for page in drawing transforms tree widgets buttons controls dialogs fonts resources groups sound music trophies; do
  env LUME_HEADLESS=1 build/bin/showcase --page "$page" --png "build/$page.png" >> "$output" 2>&1
done
echo "Showcase pages written: build/showcase.png and build/{drawing,transforms,tree,widgets,buttons,controls,dialogs,fonts,resources,groups,sound,music,trophies}.png"
env LUME_HEADLESS=1 build/bin/showcase --page particles --at 0,1000,2000 --png build/particles.png >> "$output" 2>&1
echo "Particles page written: build/particles-{0,1000,2000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page commands --at 0,500,1000,2000 --png build/commands.png >> "$output" 2>&1
echo "Commands page written: build/commands-{0,500,1000,2000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page paths --at 0,500,1500,3000 --png build/paths.png >> "$output" 2>&1
echo "Paths page written: build/paths-{0,500,1500,3000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page renderables --at 0,250,1000 --png build/renderables.png >> "$output" 2>&1
echo "Renderables page written: build/renderables-{0,250,1000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page clips --at 0,500,1000,2000 --png build/clips.png >> "$output" 2>&1
echo "Clips page written: build/clips-{0,500,1000,2000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page scene --at 0,100,250 --png build/scene.png >> "$output" 2>&1
echo "Scene page written: build/scene-{0,100,250}.png"
env LUME_HEADLESS=1 build/bin/showcase --page overlays --at 0,250,500,1000 --png build/overlays.png >> "$output" 2>&1
echo "Overlays page written: build/overlays-{0,250,500,1000}.png"
env LUME_HEADLESS=1 build/bin/showcase --page cutscene --at 0,1500,4000 --png build/cutscene.png >> "$output" 2>&1
echo "Cutscene page written: build/cutscene-{0,1500,4000}.png"
# The display's own drawing in each desktop format, and the same page drawn in
# software and through the 3-D device (its capability test's verdict goes to the log).
env LUME_HEADLESS=1 build/bin/showcase --page surfaces --png build/surfaces.png >> "$output" 2>&1
echo "Surfaces page written: build/surfaces-{8888,565,555}.png"
env LUME_HEADLESS=1 build/bin/showcase --page device --png build/device.png >> "$output" 2>&1
echo "Device page written: build/device-{software,device}.png"
echo "What the programs printed of their own is in $output."
