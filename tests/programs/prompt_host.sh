# A host that takes a file line by line: it prints its prompt ">" whenever it is ready for the
# next line and keeps the lines in the file $1, until a line "quit".
: > "$1"
printf '>'
while IFS= read -r line; do
    [ "$line" = quit ] && exit 0
    printf '%s\n' "$line" >> "$1"
    printf '>'
done
