#!/bin/sh
# The whole program headless against its peers, on three inputs sent by cat on a pty: plain
# text (50 MB), escape-heavy VT52 text (50 MB; tmux gets the same events in ANSI form, the pty
# alone the VT52 bytes) and short lines (20 MB). Each round runs kestrel --ui none, a detached tmux of 80x25 and the pty
# alone (script to /dev/null) back to back, in an order that turns from round to round; the
# ratios are taken within each round, and their median and spread over the rounds are shown.
# kestrel runs twice in each round, with the ANSI mode (the default) and with --ansi off, one
# right after the other in an order that turns too: the ANSI mode's cost on the same bytes.
# CPU: the seconds of kestrel's own process, of tmux's server and of script, each without
# cat. Then kestrel idle on exec:sleep 60, and waiting there in a key message for a text that
# never comes, its CPU use over 10 seconds each. Where Xvfb is
# installed, the plain text and the idle again in kestrel's window (--ui window).
#
#     bench/whole_program.sh build/kestrel [ROUNDS]
#
# Goals: on plain text kestrel at least 90 % of the pty's speed and at least twice tmux's (the
# medians); on every input kestrel's CPU at most a third of tmux's, and the ANSI mode within 5 %
# of --ansi off; idle, and waiting for a host text, under 1 % of a core.
set -eu

kestrel=${1:?usage: whole_program.sh KESTREL-BINARY [ROUNDS]}
rounds=${2:-${BENCH_ROUNDS:-7}}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "whole_program.sh: $kestrel is not a program" >&2; exit 1; }
for tool in tmux script awk; do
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

# The program on the pty copies its parent's stat once cat is done: kestrel's (and script's)
# own CPU seconds, all but those of the last bytes still to show.
run_kestrel() {  # input, expected text[, front end[, --ansi]]
    start=$(now_ns)
    "$kestrel" --ui "${3:-none}" --ansi "${4:-on}" \
        --j2 "exec:cat $1.vt52; cat /proc/\$PPID/stat >k.stat" \
        --dump-screen screen.txt </dev/null 2>/dev/null
    end=$(now_ns)
    grep -qF "$2" screen.txt || { echo "kestrel did not show the end of $1" >&2; exit 1; }
    name=$1.kestrel${3:+.$3}
    [ "${4:-on}" = off ] && name=$name.strict
    echo $((end - start)) >>"$name.ns"
    cpu_seconds k.stat >>"$name.cpu"
}

# With the ANSI mode and with the strict Z19, in the order the round gives.
run_kestrel_both() {  # input, expected text
    if [ $((round % 2)) -eq 0 ]; then
        run_kestrel "$1" "$2"
        run_kestrel "$1" "$2" "" off
    else
        run_kestrel "$1" "$2" "" off
        run_kestrel "$1" "$2"
    fi
}

run_tmux() {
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
    echo $((end - start)) >>"$1.tmux.ns"
    cpu_seconds t.stat >>"$1.tmux.cpu"
}

run_pty() {
    start=$(now_ns)
    script -qc "cat $1.vt52; cat /proc/\$PPID/stat >p.stat" /dev/null </dev/null >/dev/null
    end=$(now_ns)
    echo $((end - start)) >>"$1.pty.ns"
    cpu_seconds p.stat >>"$1.pty.cpu"
}

round=0
while [ $round -lt "$rounds" ]; do
    for input in plain escapes short; do
        eval "last=\$last_$input"
        case $((round % 3)) in
            0) run_kestrel_both $input "$last"; run_tmux $input "$last"; run_pty $input ;;
            1) run_tmux $input "$last"; run_pty $input; run_kestrel_both $input "$last" ;;
            2) run_pty $input; run_kestrel_both $input "$last"; run_tmux $input "$last" ;;
        esac
    done
    round=$((round + 1))
done

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Per-round ratios a / b of two files of times: "median min max".
ratios() {
    paste "$1" "$2" | awk '{ print $1 / $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                  printf "%.2f %.2f %.2f", m, v[1], v[NR] }'
}
seconds() { median <"$1" | awk '{ printf "%.3f", $1 / 1e9 }'; }
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v >= goal ? "met" : "NOT MET") }'; }

printf '\nWhole program: cat on a pty, %d paired rounds; medians, ratios within each round\n' \
    "$rounds"
for input in plain escapes short; do
    case $input in
        plain) title="plain text" ;;
        escapes) title="escape-heavy text (VT52; the same events in ANSI for tmux)" ;;
        short) title="short lines" ;;
    esac
    size=$(wc -c <$input.vt52 | awk '{ printf "%.1f", $1 / 1048576 }')
    title="$title, $size MB"
    k=$(seconds $input.kestrel.ns)
    t=$(seconds $input.tmux.ns)
    p=$(seconds $input.pty.ns)
    set -- $(ratios $input.pty.ns $input.kestrel.ns)
    vs_pty=$1 vs_pty_min=$2 vs_pty_max=$3
    set -- $(ratios $input.tmux.ns $input.kestrel.ns)
    vs_tmux=$1 vs_tmux_min=$2 vs_tmux_max=$3
    kcpu=$(median <$input.kestrel.cpu)
    tcpu=$(median <$input.tmux.cpu)
    pcpu=$(median <$input.pty.cpu)
    printf '\n%s\n' "$title"
    printf '  %-30s %8s %8s %12s\n' "" seconds MB/s "CPU seconds"
    printf '  %-30s %8s %8s %12s\n' "kestrel --ui none" "$k" \
        "$(awk -v s="$k" -v mb=$size 'BEGIN { printf "%.1f", mb / s }')" "$kcpu"
    printf '  %-30s %8s %8s %12s\n' "tmux, detached, 80x25" "$t" \
        "$(awk -v s="$t" -v mb=$size 'BEGIN { printf "%.1f", mb / s }')" "$tcpu (server)"
    printf '  %-30s %8s %8s %12s\n' "the pty alone (script)" "$p" \
        "$(awk -v s="$p" -v mb=$size 'BEGIN { printf "%.1f", mb / s }')" "$pcpu"
    pct=$(awk -v r="$vs_pty" 'BEGIN { printf "%.0f", 100 * r }')
    printf '  kestrel against the pty: %s %% of its speed (rounds %.0f-%.0f %%)' "$pct" \
        "$(awk -v r="$vs_pty_min" 'BEGIN { print 100 * r }')" \
        "$(awk -v r="$vs_pty_max" 'BEGIN { print 100 * r }')"
    [ $input = plain ] && printf ' (goal at least 90 %%: %s)' "$(verdict "$vs_pty" 0.9)"
    printf '\n  kestrel against tmux: %sx as fast (rounds %s-%s)' "$vs_tmux" "$vs_tmux_min" \
        "$vs_tmux_max"
    [ $input = plain ] && printf ' (goal at least 2x: %s)' "$(verdict "$vs_tmux" 2)"
    set -- $(ratios $input.kestrel.ns $input.kestrel.strict.ns)
    printf '\n  the ANSI mode against --ansi off (%s s): %s of its time (rounds %s-%s) (goal at most 1.05: %s)' \
        "$(seconds $input.kestrel.strict.ns)" "$1" "$2" "$3" \
        "$(awk -v r="$1" 'BEGIN { print (r <= 1.05 ? "met" : "NOT MET") }')"
    cpu_ratio=$(awk -v k="$kcpu" -v t="$tcpu" 'BEGIN { printf "%.2f", (t > 0 ? k / t : 9) }')
    printf '\n  kestrel CPU against tmux server: %s of it (goal at most a third: %s)\n' \
        "$cpu_ratio" "$(awk -v r="$cpu_ratio" 'BEGIN { print (r <= 1 / 3 ? "met" : "NOT MET") }')"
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
    w=$(seconds plain.kestrel.window.ns)
    window_cpu=$(idle_cpu window)
    printf '\nIn the window (--ui window, on Xvfb)\n'
    printf '  plain text through exec:cat: %s seconds, %s MB/s, %s CPU seconds (medians)\n' "$w" \
        "$(awk -v s="$w" -v f="$(wc -c <plain.vt52)" 'BEGIN { printf "%.1f", f / 1048576 / s }')" \
        "$(median <plain.kestrel.window.cpu)"
    printf '  idle CPU: %s%% of a core, the cursor blinking the first %d seconds (goal under 1%%: %s)\n' \
        "$window_cpu" $idle_seconds "$(goal "$window_cpu")"
else
    printf '\nThe window was not measured: Xvfb cannot start.\n'
fi
exec 3>&-
