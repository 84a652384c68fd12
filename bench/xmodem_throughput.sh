#!/bin/sh
# Checksum Xmodem through kestrel over a pty line paced at 19200 baud (tests/programs/
# line_relay.py), in both directions: kestrel sending to lrzsz's rx and receiving from sx.
# Reports the data rate as a share of the line's 1,920 bytes a second; the protocol's ceiling
# is 96 % (128 data bytes in 133 bytes on the line per block: 132 out, the ACK back). Beside
# them, sx sending to rx directly through the same relay, and kestrel's rate as a share of it.
#
#     bench/xmodem_throughput.sh build/kestrel [KB]
#
# KB is the file size (default 64). The send includes kestrel's pause of 4 delay units before
# each refill of its 4 KB buffer; it is measured with the default unit (100 ms) and without.
set -eu

kestrel=${1:?usage: xmodem_throughput.sh KESTREL-BINARY [KB]}
kb=${2:-64}
case $kestrel in /*) ;; *) kestrel=$PWD/$kestrel ;; esac
[ -x "$kestrel" ] || { echo "xmodem_throughput.sh: $kestrel is not a program" >&2; exit 1; }
for tool in sx rx python3; do
    command -v $tool >/dev/null || { echo "xmodem_throughput.sh: needs $tool" >&2; exit 1; }
done
relay=$(cd "$(dirname "$0")/.." && pwd)/tests/programs/line_relay.py
baud=19200

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-bench-XXXXXX")
feeder=
cleanup() {
    if [ -n "$feeder" ]; then kill "$feeder" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$dir"
head -c $((kb * 1024)) /dev/urandom >file.bin
mkfifo keys

# Runs kestrel with the Xmodem protocol on LINE, after WAIT seconds typing KEYS; kestrel ends
# when the program on the line does.
run() {
    { sleep "$2"; printf "$3"; sleep 3600; } >keys &
    feeder=$!
    "$kestrel" --ui none --protocol xmodem --delay-unit "$1" --j2 "$4" <keys >/dev/null 2>&1 || true
    kill "$feeder" 2>/dev/null || true
    feeder=
}

now_ns() { date +%s%N; }
share() {
    awk -v ns="$1" -v bytes=$((kb * 1024)) -v baud=$baud 'BEGIN {
        s = ns / 1e9; rate = bytes / s
        printf "%7.1f s  %6.0f bytes/s  %5.1f %% of the line", s, rate, 100 * rate / (baud / 10)
    }'
}

# kestrel sends: the keys give Shift F3, the file, no command string. The run ends when rx
# has the file and ends.
send() {
    rm -f out.bin
    start=$(now_ns)
    run "$1" 0 '\0331Cfile.bin\r\r' \
        "exec:python3 $relay --baud $baud --pipes -- sh -c 'exec rx -q out.bin 2>rx.log'"
    end=$(now_ns)
    cmp -s -n $((kb * 1024)) out.bin file.bin || { echo "send: the file did not arrive whole" >&2; exit 1; }
    echo $((end - start))
}

# kestrel receives: sx starts first and waits for the receiver's NAK.
receive() {
    rm -f in.bin
    start=$(now_ns)
    run 100 1 '\0331Din.bin\r\r' \
        "exec:python3 $relay --baud $baud -- sh -c 'exec sx -q file.bin 2>sx.log'"
    end=$(now_ns)
    cmp -s -n $((kb * 1024)) in.bin file.bin || { echo "receive: the file did not arrive whole" >&2; exit 1; }
    # The second before the keys is no part of the transfer.
    echo $((end - start - 1000000000))
}

# sx sends to rx through the same relay, rx on its pipes as in send(), the two joined by FIFOs
# (each opened for reading and writing first, so that neither end waits for the other).
direct() {
    rm -f out.bin a b && mkfifo a b
    start=$(now_ns)
    python3 "$relay" --baud $baud --pipes -- sh -c 'exec rx -q out.bin 2>rx.log' 3<>a <a 4<>b >b &
    relay_pid=$!
    sx -q file.bin 3<>b <b 4<>a >a 2>sx.log || true
    wait $relay_pid || true
    end=$(now_ns)
    cmp -s -n $((kb * 1024)) out.bin file.bin || { echo "direct: the file did not arrive whole" >&2; exit 1; }
    echo $((end - start))
}
# The rate of a run of kestrel's (nanoseconds) as a share of the direct run's.
of_direct() {
    awk -v k="$1" -v d="$2" 'BEGIN { printf "  %.0f %% of the direct rate", 100 * d / k }'
}

echo "Xmodem, $kb KB at $baud baud (ceiling 96 %):"
d=$(direct)
printf '  %-32s %s\n' "sx to rx directly:" "$(share "$d")"
for unit in 100 0; do
    k=$(send $unit)
    printf '  %-32s %s%s\n' "kestrel sends, delay unit $unit:" "$(share "$k")" "$(of_direct "$k" "$d")"
done
k=$(receive)
printf '  %-32s %s%s\n' "kestrel receives:" "$(share "$k")" "$(of_direct "$k" "$d")"
