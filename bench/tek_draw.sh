#!/bin/sh
# The 4010 picture against xterm's Tek window: ten gnuplot splots (set term tek40xx, about 9 MB
# and a million vectors) drawn by kestrel and by `xterm -t`, both on a private X server (Xvfb).
# Each comparison is a pair in rounds of A B B A: kestrel in its window against xterm, then
# kestrel --ui none (the picture in video memory, no window) against xterm. The host on the
# pty (bench/tek_host.py) times each run from its first byte to the status report that
# answers the ESC ENQ after the stream: a terminal answers it only once it has taken every
# byte before it. kestrel is put into 4010 mode by Shift F9 (xdotool in the window, standard
# input headless), then types "g" for the host to start; xterm -t starts in its Tek window.
# Within each round the two runs of each are summed and their ratio taken; the median of
# those ratios over the rounds and their spread are the figures.
#
#     bench/tek_draw.sh build/kestrel [ROUNDS]
#
# Goal: kestrel's time at most xterm's (median ratio at most 1.0) in the window. Where valgrind
# is installed, one headless run is counted in instructions too.
set -eu

kestrel=${1:?usage: tek_draw.sh KESTREL-BINARY [ROUNDS]}
rounds=${2:-${BENCH_ROUNDS:-11}}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "tek_draw.sh: $kestrel is not a program" >&2; exit 1; }
host=$(cd "$(dirname "$0")" && pwd)/tek_host.py
for tool in gnuplot xterm Xvfb xdotool python3 awk; do
    command -v $tool >/dev/null || {
        echo "tek_draw.sh: $tool is not installed: the 4010 pair is not measured"
        exit 0
    }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-tek-bench-XXXXXX")
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$dir"

# The splot set: five surfaces with hidden lines removed, five as wire meshes.
gnuplot <<'EOF'
set term tek40xx
set output 'splots.tek'
set isosamples 275,275
set samples 275,275
set hidden3d
splot sin(x)*cos(y)
splot x*x - y*y
splot sin(sqrt(x*x+y*y))/sqrt(x*x+y*y+0.01)
splot exp(-(x*x+y*y)/20)
splot cos(x)+sin(y)
unset hidden3d
splot sin(x*y/10)
splot x*y
splot cos(x/2)*sin(y/3)
splot atan(x)*atan(y)
splot (x+y)/10
EOF

exec 4>display
Xvfb -displayfd 4 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 4>&-
i=0
while [ ! -s display ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s display ] || { echo "tek_draw.sh: Xvfb did not start: the 4010 pair is not measured"; exit 0; }
DISPLAY=":$(cat display)"
export DISPLAY

# Each run appends its nanoseconds to WHO.runs.
result() {  # who
    [ -s result ] || { echo "tek_draw.sh: $1 did not answer after the stream" >&2; exit 1; }
    cat result >>"$1.runs"
    rm -f result
}

run_window() {
    "$kestrel" --ui window --delay-unit 0 --j2 "exec:python3 $host splots.tek $dir/result wait" \
        </dev/null >/dev/null 2>&1 &
    pid=$!
    window=
    i=0
    while [ -z "$window" ] && [ $i -lt 100 ]; do
        sleep 0.1
        window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        i=$((i + 1))
    done
    [ -n "$window" ] || { echo "tek_draw.sh: kestrel's window did not show" >&2; exit 1; }
    xdotool windowfocus --sync "$window" key --window "$window" shift+F9
    sleep 0.2
    xdotool type --window "$window" g
    wait "$pid" || true
    result window
}

run_none() {
    printf '\0331Ig' |
        "$kestrel" --ui none --delay-unit 0 --j2 "exec:python3 $host splots.tek $dir/result wait" \
            >/dev/null 2>&1
    result none
}

run_xterm() {
    xterm -t -e python3 "$host" splots.tek "$dir/result" nowait
    result xterm
}

round=0
while [ $round -lt "$rounds" ]; do
    for kind in window none; do
        run_$kind
        run_xterm
        run_xterm
        run_$kind
        tail -n 2 xterm.runs >>"xterm-$kind.runs"
    done
    round=$((round + 1))
done

# "median min max" of kestrel's time over xterm's, per round.
pair_ratios() {  # kestrel runs, xterm runs
    paste -d ' ' "$1" "$2" | awk '
        NR % 2 == 1 { k = $1; x = $2; next }
        { print (k + $1) / (x + $2) }' | sort -g | awk '{ v[NR] = $1 } END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'
}
median_s() {  # runs
    sort -g "$1" | awk '{ v[NR] = $1 } END {
        printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1e9 }'
}

printf '\n4010: ten gnuplot splots (%s MB), %d rounds of each pair in A B B A order\n' \
    "$(awk -v b="$(wc -c <splots.tek)" 'BEGIN { printf "%.1f", b / 1048576 }')" "$rounds"
printf '  %-36s %8s\n' "" seconds
printf '  %-36s %8s\n' "kestrel --ui window (Xvfb)" "$(median_s window.runs)"
printf '  %-36s %8s\n' "kestrel --ui none" "$(median_s none.runs)"
printf '  %-36s %8s\n' "xterm -t (Xvfb)" "$(median_s xterm.runs)"
set -- $(pair_ratios window.runs xterm-window.runs)
verdict=$(awk -v v="$1" 'BEGIN { print (v <= 1.0 ? "met" : "NOT MET") }')
printf '  the window against xterm: %s of its time (%s-%s; goal at most 1.0: %s)\n' "$1" "$2" "$3" \
    "$verdict"
set -- $(pair_ratios none.runs xterm-none.runs)
printf '  --ui none against xterm: %s of its time (%s-%s)\n' "$1" "$2" "$3"

# Instructions hold where times do not on a busy machine: one headless run under callgrind,
# kestrel's own process (the host is not traced), where valgrind is installed.
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
    printf '\0331Ig' |
        valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$kestrel" --ui none \
            --delay-unit 0 --j2 "exec:python3 $host splots.tek $dir/result wait" >/dev/null 2>&1
    instructions=$(callgrind_annotate callgrind.out 2>/dev/null |
        awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
    printf '  kestrel --ui none under callgrind: %s instructions in user space, %s a byte\n' \
        "$instructions" "$(awk -v i="$instructions" -v b="$(wc -c <splots.tek)" \
            'BEGIN { printf "%.1f", i / b }')"
fi
