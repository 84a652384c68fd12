#!/bin/sh
# The whole program headless: 50 MB of text through exec:cat on its pty, side by side with a
# detached tmux of 80x25 showing the same file and with the pty alone (script), each the best
# of a few runs; then kestrel idle on exec:sleep 60, its CPU use over 10 seconds. Where Xvfb
# is installed, the same text and the same idle again in kestrel's window (--ui window).
#
#     bench/whole_program.sh build/kestrel
set -eu

kestrel=${1:?usage: whole_program.sh KESTREL-BINARY}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "whole_program.sh: $kestrel is not a program" >&2; exit 1; }
for tool in tmux script; do
    command -v $tool >/dev/null || { echo "whole_program.sh: needs $tool" >&2; exit 1; }
done

size_mb=50
runs=5
idle_seconds=10
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")
socket=$dir/tmux.socket  # a tmux server of the benchmark's own
idle_pid=
xvfb_pid=
cleanup() {
    if [ -n "$idle_pid" ]; then kill "$idle_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$dir"

now_ns() { date +%s%N; }
# The best of the times (ns) on standard input, as seconds.
best_seconds() { sort -n | head -n 1 | awk '{ printf "%.3f", $1 / 1e9 }'; }
mb_per_s() { awk -v s="$1" -v mb="$size_mb" 'BEGIN { printf "%.1f", mb / s }'; }

seq -f 'line %08.0f of the text that the benchmark shows, printable ASCII only' 1 1000000 |
    head -c $((size_mb * 1024 * 1024)) >text.txt
last=$(tail -c 40 text.txt)

# kestrel with the front end $1 (none or window), its best time into $2.
run_kestrel() {
    start=$(now_ns)
    "$kestrel" --ui "$1" --j2 'exec:cat text.txt' --dump-screen screen.txt </dev/null 2>/dev/null
    end=$(now_ns)
    grep -qF "$last" screen.txt || { echo "kestrel did not show the end of the text" >&2; exit 1; }
    echo $((end - start)) >>"$2"
}

run_tmux() {
    start=$(now_ns)
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "cat text.txt; tmux -S $socket wait-for -S shown; exec sleep 60"
    tmux -S "$socket" wait-for shown
    end=$(now_ns)
    tmux -S "$socket" capture-pane -p | grep -qF "$last" ||
        { echo "tmux did not show the end of the text" >&2; exit 1; }
    tmux -S "$socket" kill-server
    echo $((end - start)) >>tmux.ns
}

run_pty() {
    start=$(now_ns)
    script -qc 'cat text.txt' /dev/null </dev/null >/dev/null
    end=$(now_ns)
    echo $((end - start)) >>pty.ns
}

i=0
while [ $i -lt $runs ]; do
    run_kestrel none kestrel.ns
    run_tmux
    run_pty
    i=$((i + 1))
done
kestrel_s=$(best_seconds <kestrel.ns)
tmux_s=$(best_seconds <tmux.ns)
pty_s=$(best_seconds <pty.ns)
ratio=$(awk -v k="$kestrel_s" -v t="$tmux_s" 'BEGIN { printf "%.2f", t / k }')
ratio_goal=$(awk -v r="$ratio" 'BEGIN { print (r >= 2 ? "met" : "NOT MET") }')

# Idle: standard input stays open (a FIFO with a writer) so the front end keeps watching it.
# The CPU use (% of a core) of kestrel with the front end $1 over idle_seconds.
idle_cpu() {
    "$kestrel" --ui "$1" --j2 'exec:sleep 60' <keys >/dev/null 2>&1 &
    idle_pid=$!
    sleep 1
    before=$(ticks)
    sleep $idle_seconds
    after=$(ticks)
    kill "$idle_pid"
    wait "$idle_pid" || true
    idle_pid=
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle_seconds" \
        'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
ticks() { sed 's/.*) //' "/proc/$idle_pid/stat" | awk '{ print $12 + $13 }'; }
goal() { awk -v c="$1" 'BEGIN { print (c < 1 ? "met" : "NOT MET") }'; }
mkfifo keys
exec 3<>keys
cpu=$(idle_cpu none)
cpu_goal=$(goal "$cpu")

# The window, on a private X server.
window_s= window_cpu=
if command -v Xvfb >/dev/null; then
    exec 4>display
    Xvfb -displayfd 4 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 4>&-
    i=0
    while [ ! -s display ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if [ -s display ]; then
        export DISPLAY=":$(cat display)"
        i=0
        while [ $i -lt $runs ]; do
            run_kestrel window window.ns
            i=$((i + 1))
        done
        window_s=$(best_seconds <window.ns)
        window_cpu=$(idle_cpu window)
    fi
fi
exec 3>&-

printf '\nWhole program, %d MB of text through cat on a pty (best of %d)\n' $size_mb $runs
printf '  %-36s %8s %8s\n' "" seconds MB/s
printf '  %-36s %8s %8s\n' "kestrel --ui none, exec:cat" "$kestrel_s" "$(mb_per_s "$kestrel_s")"
printf '  %-36s %8s %8s\n' "tmux, detached, 80x25" "$tmux_s" "$(mb_per_s "$tmux_s")"
printf '  %-36s %8s %8s\n' "the pty alone (script to /dev/null)" "$pty_s" "$(mb_per_s "$pty_s")"
printf '  kestrel against tmux: %sx as fast (goal at least 2x: %s)\n' "$ratio" "$ratio_goal"
printf '\nIdle, exec:sleep 60 for %d seconds\n' $idle_seconds
printf '  kestrel CPU: %s%% of a core (goal under 1%%: %s)\n' "$cpu" "$cpu_goal"
if [ -n "$window_s" ]; then
    printf '\nIn the window (--ui window, on Xvfb)\n'
    printf '  %d MB through exec:cat: %s seconds, %s MB/s\n' $size_mb "$window_s" \
        "$(mb_per_s "$window_s")"
    printf '  idle CPU: %s%% of a core, the cursor blinking the first %d seconds (goal under 1%%: %s)\n' \
        "$window_cpu" $idle_seconds "$(goal "$window_cpu")"
else
    printf '\nThe window was not measured: Xvfb cannot start.\n'
fi
