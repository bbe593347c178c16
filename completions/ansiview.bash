# bash completion for ansiview
_ansiview() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --lines) COMPREPLY=($(compgen -W '25 50' -- "$cur")); return ;;
        --delay) COMPREPLY=($(compgen -W '0 5 10 15 20' -- "$cur")); return ;;
        --ansi) COMPREPLY=($(compgen -W 'full dos' -- "$cur")); return ;;
        --png) compopt -o filenames; COMPREPLY=($(compgen -f -- "$cur")); return ;;
    esac
    case $cur in
        --lines=*) COMPREPLY=($(compgen -W '25 50' -- "${cur#*=}")); return ;;
        --ansi=*) COMPREPLY=($(compgen -W 'full dos' -- "${cur#*=}")); return ;;
        -*)
            COMPREPLY=($(compgen -W '--lines= --delay= --info --ansi= --ice --png --force --jobs=
                                      --help --version -h -V --' -- "$cur"))
            [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace
            return ;;
    esac
    compopt -o filenames
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _ansiview ansiview
