#!/bin/bash
# A host that asks for a login as a serial line does: RETURN wakes it, it asks for the name,
# takes a moment, then asks for the password without echo. It reports what it read, and
# whether the password was already waiting before it was asked for. Given a FILE, it then sends
# it with Xmodem (sx), once the user has logged on.
IFS= read -r _
printf 'login: '
IFS= read -r name
sleep 0.3
early=no
if read -t 0; then early=yes; fi
stty -echo
printf 'Password: '
IFS= read -r password
stty echo
printf '\nname=%s password=%s early=%s\n' "$name" "$password" "$early"
if [ -n "$1" ]; then
    printf '$ '
    IFS= read -r command
    [ "$command" = "sx $1" ] && exec sx "$1"
fi
