#!/bin/sh
# Draws on the terminal with tput alone, then leaves the cursor on row 19 and ends.
[ "$TERM" = z100bw ] || exit 9
tput cup 0 0
tput ed
i=0
while [ $i -le 10 ]; do
    printf 'line %d: abcdefghijklmnopqrstuvwxyz\n' $i
    i=$((i + 1))
done
tput cup 1 6
tput el
tput cup 9 3
tput ed
tput cup 2 0
tput il1
printf inserted
tput cup 6 0
tput dl1
# Row and column 4: the cup bytes are '$', which must not start a padding "$<...>".
tput cup 4 4
printf '<4,4>'
tput cup 12 2
tput smso
printf REV
tput rmso
printf ' then plain'
# The terminal's own graphics codes: f a c are the top corners and line, ` the side, e d the
# bottom corners.
tput cup 14 2
tput smacs
printf 'faac'
tput rmacs
tput cup 15 2
tput smacs
printf '`'
tput rmacs
printf ab
tput smacs
printf '`'
tput rmacs
tput cup 16 2
tput smacs
printf 'eaad'
tput rmacs
tput cup 19 0
