# bash completion for vantolix and vcm-sim                                -*- shell-script -*-

_vantolix_faults="silent nak busy bad-checksum bad-crc unplug-after-header unplug-after-data stall odd-digits overlong lower-case noise"

# Serial devices that exist (the stable by-id names first; a by-id link whose adapter is
# gone is left out). Under /dev only they are offered, not the virtual consoles and the
# other terminals there; elsewhere any path too: a vcm-sim link or a device under
# another name.
_vantolix_devices() {
    local cur=$1 devices=() d
    for d in /dev/serial/by-id/* /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $d && $d == "$cur"* ]] && devices+=("$d")
    done
    COMPREPLY=("${devices[@]}")
    [[ $cur == /dev/* || ( -n $cur && /dev/ == "$cur"* ) ]] && return
    _filedir
}

# Download files: the four kinds of file, in any letter case, and folders to reach them.
_vantolix_download_files() {
    _filedir '@([Ee][Rr][Rr]|[Ss][Tt][Rr]|[Hh][Ii][Ss]|[Oo][Ll][Dd])'
}

_vantolix() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --com1 | --com2)
            _vantolix_devices "$cur"
            return
            ;;
        --sim-fault)
            COMPREPLY=($(compgen -W "$_vantolix_faults" -- "$cur"))
            return
            ;;
        --format)
            # --summary writes text or JSON; --export CSV or JSON Lines; --fleet any of them or html.
            local formats="csv json"
            [[ " ${words[*]} " == *" --summary "* ]] && formats="text json"
            [[ " ${words[*]} " == *" --fleet "* ]] && formats="text csv json html"
            COMPREPLY=($(compgen -W "$formats" -- "$cur"))
            return
            ;;
        --output | --db)
            _filedir
            return
            ;;
        --module)
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "cp437 utf-8" -- "$cur"))
            return
            ;;
        --trace)
            _filedir
            return
            ;;
        --simulate)
            if $split; then
                COMPREPLY=($(compgen -W "2 3 old" -- "$cur"))
                return
            fi
            ;;
    esac
    $split && return

    local w
    for w in "${words[@]:1:cword-1}"; do
        if [[ $w == --index ]]; then
            _filedir -d
            return
        fi
        if [[ $w == --import && $cur != -* ]]; then
            _vantolix_download_files
            return
        fi
        [[ $w == -- ]] && { _vantolix_download_files; return; }
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--com1 --com2 --simulate --simulate= --sim-fault --sim-no-pacing --trace
            --list-ports --print --detailed --index --export --format --encoding --summary --report --output
            --import --dry-run --fleet --module --db --help --version --" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _vantolix_download_files
} &&
    complete -F _vantolix vantolix

_vcm_sim() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --kind)
            COMPREPLY=($(compgen -W "2 3" -- "$cur"))
            return
            ;;
        --fault)
            COMPREPLY=($(compgen -W "$_vantolix_faults" -- "$cur"))
            return
            ;;
        --link | --replay)
            _filedir
            return
            ;;
        --seed)
            return
            ;;
    esac
    $split && return
    COMPREPLY=($(compgen -W "--kind --old-error --link --fault --seed --no-pacing --replay --replay-timing --help --version" \
        -- "$cur"))
} &&
    complete -F _vcm_sim vcm-sim
