#!/usr/bin/env bash
# The application in a real 1280x720 window under Xvfb against the development server, beside mpv in
# the same X server and the same window size, CPU measured from outside (/proc) with the X server's
# own CPU counted on both sides:
#   idle       the catalogue with nothing moving, 10 s (peer: mpv on a paused picture)
#   minimised  the same, its window minimised as a window manager does it (peer: mpv minimised)
#   playing    a song playing, 10 s (peer: mpv playing the same clip in a 1280x720 window)
# and the resident memory of the idle catalogue in the window against a headless run of the same.
# Several runs, the contenders' order alternating; medians and the ratios ours/mpv are printed.
# Usage: bench/window/run.sh [BUILD_DIR] [RUNS]   (default build/default, 3 runs)
# Needs Xvfb, xdotool, xprop, mpv and ffmpeg (scripts/setup) and the sample catalogue
# (cmake --build --preset default --target sample_catalogue).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
runs="${2:-3}"
seconds="${SONGS_BENCH_SECONDS:-10}"
settle="${SONGS_BENCH_SETTLE:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/songs-window-bench.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for tool in Xvfb xdotool xprop mpv ffmpeg bc; do
  command -v "$tool" >/dev/null || { echo "window bench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -d "$build/publish" ] || { echo "window bench: build the sample catalogue first" >&2; exit 1; }

# The development server and resources pointing at it, as scripts/demo runs them.
"$build/tools/devserver/songs-devserver" --port 0 --root "$build/publish" --accounts "$work/accounts.sqlite" \
  >"$work/server.log" &
pids+=($!)
port=""
for _ in $(seq 100); do
  port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.log" 2>/dev/null | head -n 1 | sed 's/.*://') || true
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "window bench: the development server did not start" >&2; exit 1; }
cp -r "$build/resources-generated" "$work/resources"
sed -i "s/127\.0\.0\.1:9000/127.0.0.1:$port/g" "$work/resources/AssetbundleSettings.json"
# The first card of the catalogue, newest first, and its clip.
card_x=176; card_y=370
clip="$build/catalogue/videos/twinkle_star.mp4"
picture="$work/picture.png"
ffmpeg -v error -y -ss 2 -i "$clip" -frames:v 1 "$picture"

# Nanoseconds on a CPU of every thread of a process (the scheduler's count: finer than the clock
# ticks of /proc/PID/stat, which cannot tell 0.1% from nothing in 10 s). Threads must live through
# the measurement: ours and mpv's do.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# Percent of one core used by the process and the X server over `seconds`.
measure() {  # pid xpid
  local a x t0 t1
  a="$(cpu_ns "$1")"; x="$(cpu_ns "$2")"; t0="$(date +%s.%N)"
  sleep "$seconds"
  t1="$(date +%s.%N)"
  echo "($(cpu_ns "$1") - $a + $(cpu_ns "$2") - $x) / 10000000 / ($t1 - $t0)" | bc -l
}

start_x() {  # sets display and xpid
  local fd="$work/display"
  rm -f "$fd"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$fd" 2>/dev/null &
  xpid=$!
  pids+=("$xpid")
  for _ in $(seq 100); do [ -s "$fd" ] && break; sleep 0.05; done
  display=":$(head -n 1 "$fd")"
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
window_of() {  # pid: the window of that process, once it is mapped
  local w=""
  for _ in $(seq 100); do
    w="$(DISPLAY=$display xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)" || true
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
# What a window manager does when the user minimises: the window is marked hidden and unmapped
# (Xvfb runs none, so nobody else would).
minimise() {  # window
  DISPLAY=$display xprop -id "$1" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
  DISPLAY=$display xdotool windowunmap "$1"
}

# Our application from a fresh data folder, started against the server, the intro tapped
# through like a child does (its play button sits in the middle of the window); returns once the
# catalogue is reached and has settled. Sets songs_pid.
start_ours() {
  local data="$work/data-$RANDOM" out="$work/ours.out" w=""
  rm -f "$out"
  DISPLAY=$display "$build/src/songs" --report --data-dir "$data" --resources "$work/resources" \
    --server "http://127.0.0.1:$port" --launch-message "Launcher?demo" >"$out" 2>&1 &
  songs_pid=$!
  pids+=("$songs_pid")
  w="$(window_of "$songs_pid")"
  for _ in $(seq 120); do
    grep -q "reached Rud_Udi_Songs" "$out" 2>/dev/null && break
    kill -0 "$songs_pid" 2>/dev/null || { echo "window bench: songs ended early:" >&2; cat "$out" >&2; exit 1; }
    grep -q "reached IntroScene" "$out" && DISPLAY=$display xdotool mousemove --window "$w" 640 320 click 1
    sleep 0.5
  done
  grep -q "reached Rud_Udi_Songs" "$out" || { echo "window bench: the catalogue was not reached:" >&2; cat "$out" >&2; exit 1; }
  sleep "$settle"
}
# The same start headless under automation (fixed steps, nothing drawn but what is asked for),
# kept waiting on the catalogue while its memory is read.
headless_rss() {
  local data="$work/data-$RANDOM" out="$work/headless.out" in="$work/headless.in" pid
  rm -f "$out" "$in"
  mkfifo "$in"
  "$build/src/songs" --automation --headless --data-dir "$data" --resources "$work/resources" \
    --server "http://127.0.0.1:$port" --launch-message "Launcher?demo" <"$in" >"$out" 2>/dev/null &
  pid=$!
  pids+=("$pid")
  exec 4>"$in"
  printf '%s\n' '{"cmd":"waitState","kind":"MasterDataLoader","member":"IsLoaded","value":true,"seconds":60}' \
    '{"cmd":"waitActive","path":"IntroCanvas/TaptoStart","limit":100000}' '{"cmd":"click","path":"IntroCanvas/TaptoStart"}' \
    '{"cmd":"waitScene","name":"Rud_Udi_Songs","limit":100000}' "{\"cmd\":\"frames\",\"count\":$((settle * 60))}" >&4
  for _ in $(seq 600); do [ "$(wc -l <"$out")" -ge 5 ] && break; sleep 0.1; done
  grep -q '"ok":false' "$out" && { echo "window bench: the headless run failed:" >&2; cat "$out" >&2; exit 1; }
  rss_kib "$pid"
  echo '{"cmd":"quit"}' >&4
  exec 4>&-
  wait "$pid" 2>/dev/null || true
}

declare -A figures
add() { figures[$1]+="$2 "; }
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
fmt() { printf '%.2f' "$1"; }

run_ours_idle() {
  start_ours
  add ours_idle "$(measure "$songs_pid" "$xpid")"
  add ours_rss "$(rss_kib "$songs_pid")"
  minimise "$(window_of "$songs_pid")"
  sleep 1
  add ours_minimised "$(measure "$songs_pid" "$xpid")"
  stop "$songs_pid"
}
run_mpv_idle() {
  DISPLAY=$display mpv --no-config --really-quiet --vo=x11 --hwdec=no --ao=null --pause --image-display-duration=inf \
    --geometry=1280x720 --autofit=1280x720 "$picture" &
  local mpv=$!
  pids+=("$mpv")
  local w; w="$(window_of "$mpv")"
  sleep "$settle"
  add mpv_idle "$(measure "$mpv" "$xpid")"
  minimise "$w"
  sleep 1
  add mpv_minimised "$(measure "$mpv" "$xpid")"
  stop "$mpv"
}
# A tap on the first card stores its song; the next one plays it. Measured from a second in.
run_ours_playing() {
  start_ours
  local w; w="$(window_of "$songs_pid")"
  DISPLAY=$display xdotool mousemove --window "$w" "$card_x" "$card_y" click 1
  sleep 3
  DISPLAY=$display xdotool mousemove --window "$w" "$card_x" "$card_y" click 1
  sleep 1
  add ours_playing "$(measure "$songs_pid" "$xpid")"
  stop "$songs_pid"
}
run_mpv_playing() {
  DISPLAY=$display mpv --no-config --really-quiet --vo=x11 --hwdec=no --ao=null --geometry=1280x720 --autofit=1280x720 \
    "$clip" &
  local mpv=$!
  pids+=("$mpv")
  window_of "$mpv" >/dev/null
  sleep 1
  add mpv_playing "$(measure "$mpv" "$xpid")"
  stop "$mpv"
}

for run in $(seq "$runs"); do
  start_x
  if [ $((run % 2)) -eq 1 ]; then
    run_ours_idle; run_mpv_idle; run_ours_playing; run_mpv_playing
  else
    run_mpv_idle; run_ours_idle; run_mpv_playing; run_ours_playing
  fi
  stop "$xpid"
  add headless_rss "$(headless_rss)"
  echo "run $run: idle ours $(fmt "$(echo "${figures[ours_idle]}" | awk '{print $NF}')")%" \
       "mpv $(fmt "$(echo "${figures[mpv_idle]}" | awk '{print $NF}')")%;" \
       "minimised ours $(fmt "$(echo "${figures[ours_minimised]}" | awk '{print $NF}')")%" \
       "mpv $(fmt "$(echo "${figures[mpv_minimised]}" | awk '{print $NF}')")%;" \
       "playing ours $(fmt "$(echo "${figures[ours_playing]}" | awk '{print $NF}')")%" \
       "mpv $(fmt "$(echo "${figures[mpv_playing]}" | awk '{print $NF}')")%;" \
       "RSS window $(echo "${figures[ours_rss]}" | awk '{print $NF}') KiB headless $(echo "${figures[headless_rss]}" | awk '{print $NF}') KiB"
done

m() { median <<<"${figures[$1]}"; }
ratio() { if [ "$(echo "$2 > 0" | bc -l)" = 1 ]; then fmt "$(echo "$1 / $2" | bc -l)"; else echo "n/a"; fi; }
echo "CPU, % of one core, the X server's counted, median of $runs runs of ${seconds} s:"
echo "  idle catalogue: ours $(fmt "$(m ours_idle)")  mpv on a paused picture $(fmt "$(m mpv_idle)")  ours/mpv $(ratio "$(m ours_idle)" "$(m mpv_idle)")  (goal: ours <= 2)"
echo "  minimised:      ours $(fmt "$(m ours_minimised)")  mpv $(fmt "$(m mpv_minimised)")  ours/mpv $(ratio "$(m ours_minimised)" "$(m mpv_minimised)")  (goal: ours <= 0.5)"
echo "  a song playing: ours $(fmt "$(m ours_playing)")  mpv $(fmt "$(m mpv_playing)")  ours/mpv $(ratio "$(m ours_playing)" "$(m mpv_playing)")  (goal <= 1)"
echo "memory of the idle catalogue: window $(m ours_rss) KiB, headless $(m headless_rss) KiB, window/headless $(ratio "$(m ours_rss)" "$(m headless_rss)")  (goal <= 1.3)"
