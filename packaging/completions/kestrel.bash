# bash completion for kestrel                                          -*- shell-script -*-

# The options, as `kestrel --help` and `kestrel render --help` list them.
_kestrel_options="-h --help --version --profile --config --list --phone-book --j1 --j2 --term
    --printer --machine --drive --delay-unit --hangup --ui --ansi --scrollback --colour
    --listen --tls-cert --tls-key
    --protocol --send-cmd --receive-cmd --baud --data --parity --stop --flow --dtr --rts
    --pulse --dump-screen --script --log --log-format --log-time --log-sent --log-append"
_kestrel_render_options="-h --help -o --output --tek --ansi --machine --drive"

# Profile names, from `kestrel --list` once kestrel has that option.
_kestrel_profiles() {
    "$1" --help 2>/dev/null | grep -qE '^ +--list([ ,]|$)' || return 0
    "$1" --list 2>/dev/null | awk 'NF { print $1 }'
}

# What a serial port may be wired to: a line kind, a program after exec:, a host after tcp: and
# telnet:, or a device.
_kestrel_lines() {
    local word=$1 kind
    case $word in
        exec:*)
            compgen -c -- "${word#exec:}" | sort -u | sed 's/^/exec:/'
            ;;
        tcp:*:* | telnet:*:*) ;;
        tcp:* | telnet:*)
            kind=${word%%:*}
            compgen -A hostname -- "${word#*:}" | sed "s/^/$kind:/; s/\$/:/"
            ;;
        /* | ./* | ../* | '~'*)
            _kestrel_filenames=1
            compgen -f -- "$word"
            ;;
        *)
            compgen -W "none exec: tcp: telnet: $(compgen -G '/dev/serial/by-id/*')
                $(compgen -G '/dev/ttyUSB*') $(compgen -G '/dev/ttyACM*')" -- "$word"
            ;;
    esac
}

# The candidates for the value of `option`, as whole words.
_kestrel_values() {
    local option=$1 word=$2
    case $option in
        --j1 | --j2) _kestrel_lines "$word" ;;
        --term)
            compgen -W "kestrel z100bw h19 vt52 $(toe -a 2>/dev/null | awk '{ print $1 }')" \
                -- "$word"
            ;;
        --printer)
            compgen -W none -- "$word"
            _kestrel_filenames=1
            compgen -f -- "$word"
            ;;
        --machine) compgen -W "z100 z200" -- "$word" ;;
        --hangup) compgen -W "exit stay" -- "$word" ;;
        --ui) compgen -W "tty window web none" -- "$word" ;;
        --colour) compgen -W "white green amber" -- "$word" ;;
        --protocol) compgen -W "ascii hex xmodem xmodem-crc xmodem-1k srec program ymodem ymodem-g" -- "$word" ;;
        --ansi) compgen -W "on off" -- "$word" ;;
        --send-cmd | --receive-cmd) compgen -c -- "$word" ;;
        --drive)
            if [[ $word == [A-Za-z]=* ]]; then
                compgen -d -- "${word#?=}" | sed "s|^|${word:0:2}|; s|\$|/|"
            else
                compgen -W "A= B= D= E= F= G= H= I= J= K= L= M= N= O= P= Q= R= S= T= U= V= W=
                    X= Y= Z=" -- "${word^^}"
            fi
            ;;
        --profile) _kestrel_profiles "$3" | grep -- "^$word" ;;
        --log-format) compgen -W "raw text hex" -- "$word" ;;
        --log-time) compgen -W "none iso ms delta" -- "$word" ;;
        --dump-screen | --log | --config | --script | -o | --output | --tls-cert | --tls-key)
            _kestrel_filenames=1
            compgen -f -- "$word"
            ;;
        --baud)
            compgen -W "300 1200 2400 4800 9600 19200 38400 57600 115200 230400 460800 921600" \
                -- "$word"
            ;;
        --data) compgen -W "7 8" -- "$word" ;;
        --parity) compgen -W "none even odd" -- "$word" ;;
        --stop) compgen -W "1 2" -- "$word" ;;
        --flow) compgen -W "none xonxoff rtscts" -- "$word" ;;
        --dtr | --rts) compgen -W "on off" -- "$word" ;;
        --delay-unit | --scrollback | --pulse) ;;
    esac
}

_kestrel() {
    # bash splits a word at : and =, which are parts of kestrel's words (exec:sh, D=dir,
    # --ui=tty): the words are joined again, and the candidates given back without the part
    # of the word that bash keeps before the last of them.
    local -a words=()
    local i w
    for ((i = 0; i <= COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if ((i > 1)) && [[ $w == [:=] || ${COMP_WORDS[i - 1]} == [:=] ]]; then
            words[-1]+=$w
        else
            words+=("$w")
        fi
    done
    local cur=${words[-1]} prev=
    ((${#words[@]} > 1)) && prev=${words[-2]}
    local kestrel=${COMP_WORDS[0]} render= options=$_kestrel_options
    if [[ ${words[1]-} == render ]] && ((${#words[@]} > 2)); then
        render=1
        options=$_kestrel_render_options
    fi
    options=${options//$'\n'/ }

    local -a found=()
    _kestrel_filenames=
    if [[ $cur == --*=* ]]; then
        mapfile -t found < <(_kestrel_values "${cur%%=*}" "${cur#*=}" "$kestrel" |
            sed "s|^|${cur%%=*}=|")
    elif [[ $prev == -* && " $options --profile " == *" $prev "* ]] &&
        [[ $prev != @(-h|--help|--version|--tek|--log-sent|--log-append|--list|--phone-book) ]]; then
        mapfile -t found < <(_kestrel_values "$prev" "$cur" "$kestrel")
    elif [[ $cur == -* ]]; then
        mapfile -t found < <(compgen -W "$options" -- "$cur")
    else
        _kestrel_filenames=1
        mapfile -t found < <(compgen -f -X '!*.[Dd][Aa][Tt]' -- "$cur"; compgen -d -- "$cur")
        if [[ ! $render ]]; then
            ((${#words[@]} == 2)) && [[ render == "$cur"* ]] && found+=(render)
            mapfile -t -O ${#found[@]} found < <(_kestrel_profiles "$kestrel" | grep -- "^$cur")
        fi
    fi

    local head=
    [[ $cur == *[:=]* ]] && head=${cur%"${cur##*[:=]}"}
    COMPREPLY=("${found[@]#"$head"}")
    [[ $_kestrel_filenames ]] && compopt -o filenames 2>/dev/null
    # A line kind, a host before its port, a drive letter or a drive's folder is no whole
    # word yet.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *[:=/] ]]; then
        compopt -o nospace 2>/dev/null
    fi
    return 0
}

complete -F _kestrel kestrel
