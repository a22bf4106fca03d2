#!/usr/bin/env bash
# The window's peak resident memory for one run, under an Xvfb server of its own: the bot plays from the
# menu into a battle for FRAMES ticks (the window runs in real time, 40 ticks a second).
#   scripts/peak-rss.sh [PROGRAM] [WxH] [RENDERER] [FRAMES]   e.g. build/squadrun 720x1280 software 1600
# Prints "peak_rss_mb=N" (the kernel's high-water mark of the program's resident set), then from the
# frame log the longest tick's work (update + draw list + render, microseconds) and the ticks over 5 ms.
# PEAK_RSS_FLAGS adds flags (e.g. "--preload launch").
set -euo pipefail
program=${1:-build/squadrun}
device=${2:-720x1280}
renderer=${3:-software}
frames=${4:-1600}
width=${device%x*}
height=${device#*x}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; [ -n "${PEAK_RSS_KEEP:-}" ] && cp "$work/frames.csv" "$PEAK_RSS_KEEP"; rm -rf "$work"' EXIT
# A screen larger than the window, so the window is exactly the device size; Xvfb picks a free display.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$((width + 64))x$((height + 64))x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
DISPLAY=$display /usr/bin/time -f '%M' -o "$work/rss" "$program" --device "$device" --renderer "$renderer" \
    --frames "$frames" --autoplay ${PEAK_RSS_FLAGS:-} --clock 1700000000 --save-dir "$work/save" \
    --frame-log "$work/frames.csv" >"$work/out" 2>&1 || {
    cat "$work/out" >&2
    exit 1
}
echo "peak_rss_mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss")" \
  "$(awk -F, 'NR > 1 { w = $3 + $4 + $5; if (w > m) { m = w; t = $1 } if (w > 5000) n++ }
     END { printf "longest_tick_us=%d at_tick=%d ticks_over_5ms=%d", m, t, n }' "$work/frames.csv")"
