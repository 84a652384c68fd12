#!/bin/sh
# Xmodem-1K (and Ymodem, where this kestrel has it) sent by kestrel over a line paced at 115200
# baud (tests/programs/line_relay.py), against lrzsz sending to itself through the same relay:
# the share of the line's rate each reaches, and kestrel's share of lrzsz's, round by round,
# the two runs of a round side by side in time (paired), so that a busy machine slows both.
#
#     bench/block_transfer_share.sh build/kestrel [KB] [ROUNDS]
#
# KB is the file size (default 256), ROUNDS the pairs (default 3). The ceiling of 1,024-byte
# blocks is 99 % of the line (1,024 data bytes in 1,029 bytes out and the ACK back).
set -eu

kestrel=${1:?usage: block_transfer_share.sh KESTREL-BINARY [KB] [ROUNDS]}
kb=${2:-256}
rounds=${3:-3}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "block_transfer_share.sh: $kestrel is not a program" >&2; exit 1; }
for tool in sx rx sb rb socat python3; do
    command -v $tool >/dev/null || { echo "block_transfer_share.sh: needs $tool" >&2; exit 1; }
done
relay=$(cd "$(dirname "$0")/.." && pwd)/tests/programs/line_relay.py
baud=115200

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")
feeder=
cleanup() {
    if [ -n "$feeder" ]; then kill "$feeder" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$dir"
head -c $((kb * 1024)) /dev/urandom >FILE.BIN
mkfifo keys

now_ns() { date +%s%N; }

# kestrel with PROTOCOL sends FILE.BIN to RECEIVER (a command in the relay's directory)
# through the relay; prints the nanoseconds it took.
kestrel_sends() {
    rm -rf got && mkdir got
    { printf '\0331CFILE.BIN\r\r'; sleep 3600; } >keys &
    feeder=$!
    start=$(now_ns)
    "$kestrel" --ui none --protocol "$1" --delay-unit 0 \
        --j2 "exec:python3 $relay --baud $baud --pipes -- sh -c 'cd got && exec $2 2>../rx.log'" \
        <keys >/dev/null 2>&1 || true
    end=$(now_ns)
    kill "$feeder" 2>/dev/null || true
    feeder=
    cmp -s -n $((kb * 1024)) got/* FILE.BIN || { echo "$1: the file did not arrive whole" >&2; exit 1; }
    echo $((end - start))
}

# lrzsz's SENDER sends FILE.BIN to RECEIVER through the same relay, joined by two FIFOs (each
# opened for reading and writing first, so that neither end waits for the other to open).
lrzsz_sends() {
    rm -rf got a b && mkdir got && mkfifo a b
    start=$(now_ns)
    python3 "$relay" --baud $baud --pipes -- sh -c "cd got && exec $2 2>../rx.log" 3<>a <a 4<>b >b &
    relay_pid=$!
    $1 FILE.BIN 3<>b <b 4<>a >a 2>sx.log || true
    wait $relay_pid || true
    end=$(now_ns)
    cmp -s -n $((kb * 1024)) got/* FILE.BIN || { echo "$1: the file did not arrive whole" >&2; exit 1; }
    echo $((end - start))
}

share() {
    awk -v ns="$1" -v bytes=$((kb * 1024)) -v baud=$baud 'BEGIN {
        printf "%5.1f %%", 100 * bytes / (ns / 1e9) / (baud / 10) }'
}

# One protocol: ROUNDS pairs, kestrel then lrzsz, and the median of kestrel's share of lrzsz's.
compare() {
    name=$1 protocol=$2 sender=$3 receiver=$4
    echo "$name, $kb KB at $baud baud, kestrel against $sender | $receiver:"
    ratios=
    i=0
    while [ $i -lt "$rounds" ]; do
        k=$(kestrel_sends "$protocol" "$receiver")
        l=$(lrzsz_sends "$sender" "$receiver")
        echo "  round $((i + 1)): kestrel $(share "$k") of the line, lrzsz $(share "$l")"
        ratios="$ratios $(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.3f", l / k }')"
        i=$((i + 1))
    done
    echo "$ratios" | tr ' ' '\n' | sed '/^$/d' | sort -n |
        awk '{ r[NR] = $1 } END { printf "  median: kestrel reaches %.1f %% of lrzsz\n", 100 * r[int((NR + 1) / 2)] }'
}

compare "Xmodem-1K" xmodem-1k "sx -k -q" "rx -c -q FILE.BIN"
if "$kestrel" --help | grep -q ymodem; then
    compare "Ymodem" ymodem "sb -q" "rb -q"
else
    echo "Ymodem: this kestrel has no Ymodem"
fi
