# A host that draws a 4010 picture once kestrel is in 4010 mode: it waits for a typed "g"
# (sent after Shift F9), sends the stream of the file $1 and then waits for a typed "q".
stty raw -echo
until [ "$(dd bs=1 count=1 2>/dev/null)" = g ]; do :; done
cat "$1"
until [ "$(dd bs=1 count=1 2>/dev/null)" = q ]; do :; done
