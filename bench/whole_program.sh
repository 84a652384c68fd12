#!/bin/sh
# The whole program headless: 50 MB of text through exec:cat on its pty, side by side with a
# detached tmux of 80x25 showing the same file and with the pty alone (script), each the best
# of a few runs; then kestrel idle on exec:sleep 60, its CPU use over 10 seconds.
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
cleanup() {
    if [ -n "$idle_pid" ]; then kill "$idle_pid" 2>/dev/null || true; fi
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

run_kestrel() {
    start=$(now_ns)
    "$kestrel" --ui none --j2 'exec:cat text.txt' --dump-screen screen.txt </dev/null
    end=$(now_ns)
    grep -qF "$last" screen.txt || { echo "kestrel did not show the end of the text" >&2; exit 1; }
    echo $((end - start)) >>kestrel.ns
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
    run_kestrel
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
mkfifo keys
exec 3<>keys
"$kestrel" --ui none --j2 'exec:sleep 60' <keys >/dev/null 2>&1 &
idle_pid=$!
sleep 1
ticks() { sed 's/.*) //' "/proc/$idle_pid/stat" | awk '{ print $12 + $13 }'; }
before=$(ticks)
sleep $idle_seconds
after=$(ticks)
kill "$idle_pid"
wait "$idle_pid" || true
idle_pid=
exec 3>&-
hz=$(getconf CLK_TCK)
cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" \
    'BEGIN { printf "%.2f", 100 * t / hz / s }')
cpu_goal=$(awk -v c="$cpu" 'BEGIN { print (c < 1 ? "met" : "NOT MET") }')

printf '\nWhole program, %d MB of text through cat on a pty (best of %d)\n' $size_mb $runs
printf '  %-36s %8s %8s\n' "" seconds MB/s
printf '  %-36s %8s %8s\n' "kestrel --ui none, exec:cat" "$kestrel_s" "$(mb_per_s "$kestrel_s")"
printf '  %-36s %8s %8s\n' "tmux, detached, 80x25" "$tmux_s" "$(mb_per_s "$tmux_s")"
printf '  %-36s %8s %8s\n' "the pty alone (script to /dev/null)" "$pty_s" "$(mb_per_s "$pty_s")"
printf '  kestrel against tmux: %sx as fast (goal at least 2x: %s)\n' "$ratio" "$ratio_goal"
printf '\nIdle, exec:sleep 60 for %d seconds\n' $idle_seconds
printf '  kestrel CPU: %s%% of a core (goal under 1%%: %s)\n' "$cpu" "$cpu_goal"
