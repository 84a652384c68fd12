#!/bin/sh
# The whole program headless against its peers, on three inputs sent by cat on a pty: plain
# text (50 MB), escape-heavy VT52 text (50 MB; tmux gets the same events in ANSI form) and
# short lines (20 MB). Each comparison is a pair of two programs, kestrel --ui none (A) and
# one peer (B), in rounds of A B B A: the floor, a greedy bare reader of the pty
# (bench/bare_reader.c, built beside kestrel), and a detached tmux of 80x25. Within each round
# the two runs of each are summed and their ratio taken, as rates per byte where the peer
# gets other bytes (tmux's ANSI); the median of those ratios over the rounds and their spread
# are the figures, for speed and CPU alike. A third pair is kestrel with the ANSI mode (the
# default) and with --ansi off, on the same bytes: the ANSI mode's cost. CPU: the seconds of
# the reading process alone
# (kestrel, the bare reader, tmux's server), without cat. Then kestrel idle on exec:sleep
# 60, and waiting there in a key message for a text that never comes, its CPU use over 10
# seconds each. Where Xvfb is installed, the plain text and the idle again in kestrel's window.
#
#     bench/whole_program.sh build/kestrel [ROUNDS]      (BARE_READER=... for another floor)
#
# Goals: on every input kestrel's CPU at most that of the bare reader and its speed at least
# 95 % of it; on plain text kestrel's CPU at most a third of tmux's; the ANSI mode within 5 %
# of --ansi off; idle, and waiting for a host text, under 1 % of a core.
set -eu

kestrel=${1:?usage: whole_program.sh KESTREL-BINARY [ROUNDS]}
rounds=${2:-${BENCH_ROUNDS:-11}}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "whole_program.sh: $kestrel is not a program" >&2; exit 1; }
bare=${BARE_READER:-$(dirname "$kestrel")/bare_reader}
case $bare in /*) ;; *) bare=$PWD/$bare ;; esac
[ -x "$bare" ] || { echo "whole_program.sh: no bare reader at $bare (cmake builds it)" >&2; exit 1; }
for tool in tmux awk; do
    command -v $tool >/dev/null || { echo "whole_program.sh: needs $tool" >&2; exit 1; }
done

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

mb() { echo $(($1 * 1024 * 1024)); }

# Plain text: lines of 74 printable characters.
seq -f 'line %08.0f of the text that the benchmark shows, printable ASCII only' 1 1000000 |
    head -c "$(mb 50)" >plain.vt52
cp plain.vt52 plain.ansi
# Escape-heavy text: every line has highlighted words, a step of the cursor back and forth,
# up and down, and erases to the end of the line; every 500th line the screen is cleared from
# the top. The same events as VT52 (about 50 MB) and as ANSI sequences.
escape_text() {
    awk -v n=730123 -v ansi="$1" 'BEGIN {
        e = sprintf("%c", 27)
        if (ansi) { on = e "[7m"; off = e "[27m"; el = e "[K"; up = e "[A"; dn = e "[B"
                    lt = e "[D"; rt = e "[C"; home = e "[H" e "[J" }
        else      { on = e "p"; off = e "q"; el = e "K"; up = e "A"; dn = e "B"
                    lt = e "D"; rt = e "C"; home = e "H" e "J" }
        for (i = 1; i <= n; i++) {
            if (i % 500 == 0) printf "%s", home
            printf "%s%08d%s of the %stext%s that%s%s the %sbenchmark%s%s%s%s%s shows%s\n", \
                on, i, off, on, off, lt, rt, on, off, up, dn, el, lt, el
        }
    }'
}
escape_text 0 >escapes.vt52
escape_text 1 >escapes.ansi
# Short lines: numbers, a scroll every 8 bytes.
seq 1000000 9999999 | head -c "$(mb 20)" >short.vt52
cp short.vt52 short.ansi

# What each screen must show at the end: the number of the last whole line.
last_line() { tail -n 2 "$1" | head -n 1; }
last_plain=$(last_line plain.vt52 | cut -c 1-13)
last_escapes=$(tail -n 1 escapes.vt52 | grep -o '[0-9]\{8\}')
last_short=$(last_line short.vt52)

now_ns() { date +%s%N; }
hz=$(getconf CLK_TCK)
# The CPU seconds, user and system, of a process alone (not its children), from its stat file.
cpu_seconds() {  # stat file
    sed 's/.*) //' "$1" | awk -v hz="$hz" '{ printf "%.2f\n", ($12 + $13) / hz }'
}

# Each run appends "nanoseconds CPU-seconds" to INPUT.PROGRAM.runs. The program on the pty
# copies its parent's stat once cat is done: the reader's own CPU seconds, all but those of
# the last bytes still to show.
run_kestrel() {  # input, expected text[, front end[, --ansi]]
    start=$(now_ns)
    "$kestrel" --ui "${3:-none}" --ansi "${4:-on}" \
        --j2 "exec:cat $1.vt52; cat /proc/\$PPID/stat >k.stat" \
        --dump-screen screen.txt </dev/null 2>/dev/null
    end=$(now_ns)
    grep -qF "$2" screen.txt || { echo "kestrel did not show the end of $1" >&2; exit 1; }
    name=$1.kestrel${3:+.$3}
    [ "${4:-on}" = off ] && name=$name.strict
    echo "$((end - start)) $(cpu_seconds k.stat)" >>"$name.runs"
}

# kestrel with --ansi off, the strict Z19.
run_strict() {  # input, expected text
    run_kestrel "$1" "$2" "" off
}

run_bare() {  # input
    start=$(now_ns)
    "$bare" "cat $1.vt52; cat /proc/\$PPID/stat >b.stat" </dev/null 2>/dev/null
    end=$(now_ns)
    echo "$((end - start)) $(cpu_seconds b.stat)" >>"$1.bare.runs"
}

run_tmux() {  # input, expected text
    start=$(now_ns)
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "cat $1.ansi; tmux -S $socket wait-for -S shown; exec sleep 60"
    tmux -S "$socket" wait-for shown
    end=$(now_ns)
    server=$(tmux -S "$socket" display-message -p '#{pid}')
    cp "/proc/$server/stat" t.stat
    tmux -S "$socket" capture-pane -p | grep -qF "$2" ||
        { echo "tmux did not show the end of $1" >&2; exit 1; }
    tmux -S "$socket" kill-server
    echo "$((end - start)) $(cpu_seconds t.stat)" >>"$1.tmux.runs"
}

# A pair: kestrel and a peer in A B B A order, the same input, every round.
round=0
while [ $round -lt "$rounds" ]; do
    for input in plain escapes short; do
        eval "last=\$last_$input"
        for peer in bare tmux strict; do
            run_kestrel $input "$last"
            run_$peer $input "$last"
            run_$peer $input "$last"
            run_kestrel $input "$last"
            # The pair's own record of kestrel: the last two runs.
            tail -n 2 $input.kestrel.runs >>$input.kestrel-$peer.runs
        done
    done
    round=$((round + 1))
done

# Per-round ratios of kestrel against a peer, from the two runs of each in every round and the
# bytes each got: "speed-median min max cpu-median min max time-median min max". Speed:
# kestrel's bytes per second over the peer's (above 1: faster); CPU and time: kestrel's
# seconds per byte over the peer's (below 1: cheaper, sooner).
pair_ratios() {  # kestrel runs, peer runs, kestrel's bytes, peer's bytes
    paste -d ' ' "$1" "$2" | awk -v kb="$3" -v pb="$4" '
        NR % 2 == 1 { kt = $1; kc = $2; pt = $3; pc = $4; next }
        { kt += $1; kc += $2; pt += $3; pc += $4
          print (pt / pb) / (kt / kb), (pc > 0 ? (kc / kb) / (pc / pb) : 99), (kt / kb) / (pt / pb) }' >ratios
    for column in 1 2 3; do
        cut -d ' ' -f $column ratios | sort -g | awk '{ v[NR] = $1 } END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.2f %.2f %.2f ", m, v[1], v[NR] }'
    done
}
# The median of the first (nanoseconds) or second (CPU seconds) column of runs.
median() {  # runs, column
    cut -d ' ' -f "$2" "$1" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
verdict() { awk -v v="$1" -v goal="$2" -v way="$3" 'BEGIN {
    print ((way == "min" ? v >= goal : v <= goal) ? "met" : "NOT MET") }'; }
bytes() { wc -c <"$1" | tr -d ' '; }

printf '\nWhole program: cat on a pty, %d rounds of each pair in A B B A order;\n' "$rounds"
printf 'median of the per-round ratios (their range), per byte where the peer gets other bytes\n'
for input in plain escapes short; do
    case $input in
        plain) title="plain text" ;;
        escapes) title="escape-heavy text (VT52; the same events in ANSI for tmux)" ;;
        short) title="short lines" ;;
    esac
    kb=$(bytes $input.vt52)
    tb=$(bytes $input.ansi)
    printf '\n%s, %s MB (tmux: %s MB)\n' "$title" "$(awk -v b="$kb" 'BEGIN { printf "%.1f", b / 1048576 }')" \
        "$(awk -v b="$tb" 'BEGIN { printf "%.1f", b / 1048576 }')"
    printf '  %-30s %8s %8s %12s\n' "" seconds MB/s "CPU seconds"
    for who in kestrel bare tmux; do
        case $who in
            kestrel) name="kestrel --ui none"; b=$kb ;;
            bare) name="bare reader (the floor)"; b=$kb ;;
            tmux) name="tmux, detached, 80x25"; b=$tb ;;
        esac
        s=$(median $input.$who.runs 1 | awk '{ printf "%.3f", $1 / 1e9 }')
        printf '  %-30s %8s %8s %12s\n' "$name" "$s" \
            "$(awk -v s="$s" -v b="$b" 'BEGIN { printf "%.1f", b / 1048576 / s }')" \
            "$(median $input.$who.runs 2)"
    done
    set -- $(pair_ratios $input.kestrel-bare.runs $input.bare.runs "$kb" "$kb")
    printf '  against the bare reader: speed %s (%s-%s; goal at least 0.95: %s),' "$1" "$2" "$3" \
        "$(verdict "$1" 0.95 min)"
    printf ' CPU %s (%s-%s; goal at most 1.0: %s)\n' "$4" "$5" "$6" "$(verdict "$4" 1.0 max)"
    set -- $(pair_ratios $input.kestrel-tmux.runs $input.tmux.runs "$kb" "$tb")
    printf '  against tmux: speed %s (%s-%s), CPU %s (%s-%s' "$1" "$2" "$3" "$4" "$5" "$6"
    if [ $input = plain ]; then
        printf '; goal at most 0.33: %s)\n' "$(verdict "$4" 0.33 max)"
    else
        printf ')\n'
    fi
    set -- $(pair_ratios $input.kestrel-strict.runs $input.kestrel.strict.runs "$kb" "$kb")
    printf '  the ANSI mode against --ansi off (%s s): %s of its time (%s-%s; goal at most 1.05: %s)\n' \
        "$(median $input.kestrel.strict.runs 1 | awk '{ printf "%.3f", $1 / 1e9 }')" "$7" "$8" "$9" \
        "$(verdict "$7" 1.05 max)"
done

# Idle: standard input stays open (a FIFO with a writer) so the front end keeps watching it.
# The CPU use (% of a core) of kestrel with the front end $1 over idle_seconds, after the keys
# $2 (Z-100 key codes, for printf) if any.
idle_cpu() {
    "$kestrel" --ui "$1" --j2 'exec:sleep 60' <keys >/dev/null 2>&1 &
    idle_pid=$!
    sleep 1
    if [ -n "${2:-}" ]; then
        printf "$2" >&3
        sleep 1
    fi
    before=$(ticks)
    sleep $idle_seconds
    after=$(ticks)
    kill "$idle_pid"
    wait "$idle_pid" || true
    idle_pid=
    awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" \
        'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
ticks() { sed 's/.*) //' "/proc/$idle_pid/stat" | awk '{ print $12 + $13 }'; }
goal() { awk -v c="$1" 'BEGIN { print (c < 1 ? "met" : "NOT MET") }'; }
mkfifo keys
exec 3<>keys
cpu=$(idle_cpu none)
printf '\nIdle, exec:sleep 60 for %d seconds\n' $idle_seconds
printf '  kestrel CPU: %s%% of a core (goal under 1%%: %s)\n' "$cpu" "$(goal "$cpu")"
# F0 gives F1 the message ~"never", a wait for a text the host never sends; F1 plays it.
cpu=$(idle_cpu none '\033J~"never"\000\033S')
printf '\nA key message waiting for a host text, exec:sleep 60 for %d seconds\n' $idle_seconds
printf '  kestrel CPU: %s%% of a core (goal under 1%%: %s)\n' "$cpu" "$(goal "$cpu")"

# The window, on a private X server.
if command -v Xvfb >/dev/null; then
    exec 4>display
    Xvfb -displayfd 4 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 4>&-
    i=0
    while [ ! -s display ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
fi
if [ -s display ] 2>/dev/null; then
    export DISPLAY=":$(cat display)"
    round=0
    while [ $round -lt "$rounds" ]; do
        run_kestrel plain "$last_plain" window
        round=$((round + 1))
    done
    w=$(median plain.kestrel.window.runs 1 | awk '{ printf "%.3f", $1 / 1e9 }')
    window_cpu=$(idle_cpu window)
    printf '\nIn the window (--ui window, on Xvfb)\n'
    printf '  plain text through exec:cat: %s seconds, %s MB/s, %s CPU seconds (medians)\n' "$w" \
        "$(awk -v s="$w" -v f="$(wc -c <plain.vt52)" 'BEGIN { printf "%.1f", f / 1048576 / s }')" \
        "$(median plain.kestrel.window.runs 2)"
    printf '  idle CPU: %s%% of a core, the cursor blinking the first %d seconds (goal under 1%%: %s)\n' \
        "$window_cpu" $idle_seconds "$(goal "$window_cpu")"
else
    printf '\nThe window was not measured: Xvfb cannot start.\n'
fi
exec 3>&-
