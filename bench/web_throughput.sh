#!/bin/sh
# kestrel --ui web against --ui none on a flood of plain text (50 MB by cat on a pty), while
# 50 pages come and go (bench/web_pages.py: each reads 50 frames and leaves, another takes its
# place). Rounds of A B B A (A --ui none, B --ui web); within each round the two runs of each
# are summed and their ratio taken; the median of those ratios over the rounds and their
# spread are the figures. Then the peak memory of each.
#
#     bench/web_throughput.sh build/kestrel [ROUNDS]
#
# Goal: --ui web's speed at least 90 % of --ui none's.
set -eu

kestrel=${1:?usage: web_throughput.sh KESTREL-BINARY [ROUNDS]}
rounds=${2:-${BENCH_ROUNDS:-11}}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "web_throughput.sh: $kestrel is not a program" >&2; exit 1; }
pages=$(cd "$(dirname "$0")" && pwd)/web_pages.py
python=/usr/bin/python3
[ -x $python ] || { echo "web_throughput.sh: needs python3" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-web-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
cd "$dir"

seq -f 'line %08.0f of the text that the benchmark shows, printable ASCII only' 1 1000000 |
    head -c $((50 * 1024 * 1024)) >plain.txt
last=$(tail -n 2 plain.txt | head -n 1 | cut -c 1-13)
now_ns() { date +%s%N; }

# Appends "nanoseconds peak-kB" to UI.runs.
run() {  # none|web
    rm -f err.txt screen.txt
    start=$(now_ns)
    if [ "$1" = web ]; then
        "$kestrel" --ui web --j1 none --j2 "exec:cat plain.txt; grep VmHWM /proc/\$PPID/status >peak" \
            --dump-screen screen.txt </dev/null 2>err.txt &
        pid=$!
        $python "$pages" err.txt 50 50 >pages.txt
        wait $pid || true
    else
        "$kestrel" --ui none --j1 none --j2 "exec:cat plain.txt; grep VmHWM /proc/\$PPID/status >peak" \
            --dump-screen screen.txt </dev/null 2>/dev/null || true
    fi
    end=$(now_ns)
    grep -qF "$last" screen.txt || { echo "kestrel --ui $1 did not show the end" >&2; exit 1; }
    echo "$((end - start)) $(awk '{ print $2 }' peak)" >>"$1.runs"
}

round=0
while [ $round -lt "$rounds" ]; do
    run none
    run web
    run web
    run none
    round=$((round + 1))
done

# Per round: the speed of --ui web over --ui none (above 1: faster).
paste -d ' ' none.runs web.runs | awk 'NR % 2 == 1 { n = $1; w = $3; next }
    { n += $1; w += $3; print n / w }' | sort -g >ratios
median() { awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio=$(median <ratios)
printf '\nkestrel --ui web (50 pages coming and going) against --ui none, 50 MB of plain text, %d rounds\n' "$rounds"
for ui in none web; do
    printf '  --ui %-5s %8.3f s   peak %6d kB\n' "$ui" \
        "$(cut -d ' ' -f 1 $ui.runs | sort -g | median | awk '{ print $1 / 1e9 }')" \
        "$(cut -d ' ' -f 2 $ui.runs | sort -g | median)"
done
printf '  speed of --ui web over --ui none: %.2f (%.2f-%.2f); goal at least 0.90: %s\n' "$ratio" \
    "$(head -n 1 ratios)" "$(tail -n 1 ratios)" \
    "$(awk -v r="$ratio" 'BEGIN { print (r >= 0.90 ? "met" : "NOT MET") }')"
tail -n 1 pages.txt | sed 's/^/  last web run: /'
