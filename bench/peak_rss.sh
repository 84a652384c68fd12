#!/bin/bash
# Peak resident memory (VmHWM) of kestrel against the goal of at most 6 MB, with no window:
# --ui none on 50 MB of plain text, --ui none drawing gnuplot's 4010 plots (tek40xx splots) in
# 4010 mode, and --ui tty in a detached tmux of 80x25 on the same plain text. The program on
# the line reads kestrel's VmHWM when it has sent everything and kestrel has had a moment to
# show it. Each case runs ROUNDS times (3); the largest is the figure.
#     bench/peak_rss.sh build/kestrel [ROUNDS]
set -eu
kestrel=${1:?usage: peak_rss.sh KESTREL-BINARY [ROUNDS]}
rounds=${2:-3}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "peak_rss.sh: $kestrel is not a program" >&2; exit 1; }
command -v gnuplot >/dev/null || { echo "peak_rss.sh: gnuplot is not installed" >&2; exit 1; }
command -v tmux >/dev/null || { echo "peak_rss.sh: tmux is not installed" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-rss-XXXXXX")
socket=$dir/tmux.socket
cleanup() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$dir"

seq -f 'line %08.0f of the text that the benchmark shows, printable ASCII only' 1 1000000 |
    head -c $((50 * 1024 * 1024)) >plain.txt
# Plots of surfaces with their hidden lines, as a user plots them, about 1.5 MB of vectors.
gnuplot -e 'set terminal tek40xx; set output "plot.tek"; set isosamples 80;
    set hidden3d; splot sin(x) * cos(y); splot x * x - y * y; splot exp(-(x*x + y*y) / 20);
    unset hidden3d; splot sin(sqrt(x*x + y*y)) / sqrt(x*x + y*y)'

# The line program: what it sends, then kestrel's (its parent's) peak, into hwm.
send_then_peak() {  # what to send (a shell command)
    echo "exec:$1; sleep 0.3; grep VmHWM /proc/\$PPID/status >hwm"
}
peak_kb() {
    awk '{ print $2 }' hwm
}

none_text() {
    "$kestrel" --ui none --j2 "$(send_then_peak 'cat plain.txt')" </dev/null >/dev/null 2>&1
}
# Shift F9 (4010 mode), then the "g" the host waits for before it sends the plots.
none_plot() {
    printf '\0331Ig' | "$kestrel" --ui none \
        --j2 "$(send_then_peak 'stty raw -echo; until [ "$(dd bs=1 count=1 2>/dev/null)" = g ]; do :; done; cat plot.tek')" \
        >/dev/null 2>&1
}
tty_text() {
    printf '%s\n' "$(send_then_peak 'cat plain.txt')" >line.arg
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "\"$kestrel\" --ui tty --j2 \"\$(cat line.arg)\"; tmux -S $socket wait-for -S ended"
    tmux -S "$socket" wait-for ended
    tmux -S "$socket" kill-server 2>/dev/null || true
}

printf 'Peak resident memory of kestrel (VmHWM, the largest of %d runs); goal at most 6 MB\n' \
    "$rounds"
for run in none_text none_plot tty_text; do
    largest=0
    for _ in $(seq "$rounds"); do
        rm -f hwm
        "$run"
        [ -s hwm ] || { echo "peak_rss.sh: $run: kestrel's peak was not read" >&2; exit 1; }
        kb=$(peak_kb)
        [ "$kb" -gt "$largest" ] && largest=$kb
    done
    case $run in
        none_text) title="--ui none, 50 MB of plain text" ;;
        none_plot) title="--ui none, gnuplot 4010 plots ($(($(stat -c %s plot.tek) / 1024)) KB)" ;;
        tty_text) title="--ui tty in tmux, 50 MB of plain text" ;;
    esac
    printf '  %-48s %6.2f MB: %s\n' "$title" "$(awk -v k="$largest" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$largest" 'BEGIN { print (k <= 6 * 1024 ? "met" : "NOT MET") }')"
done
