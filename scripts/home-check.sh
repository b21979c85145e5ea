#!/usr/bin/env bash
# Whether a run left the home folder of the user who ran it as it was:
#   scripts/home-check.sh record FILE    lists the home folder into FILE
#   scripts/home-check.sh compare FILE   lists it again and fails, naming each difference, when
#                                        it is not what FILE holds
# The listing holds the top level and, to every depth, ~/.local, ~/.config and ~/.cache, each
# entry with its modification time, where desktop programs, Wine and caches write. The checkout
# itself is left out, with the folder of the top level that holds it, when it lies in the home.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

listing() {
    cd "$HOME"
    local own=
    case $root/ in "$HOME"/*) own=${root#"$HOME"/}; own=./${own%%/*} ;; esac
    {
        find . -mindepth 1 -maxdepth 1 -printf '%p %TY-%Tm-%Td %TT\n'
        for folder in .local .config .cache; do
            [[ -d $folder && ! -L $folder ]] && find "$folder" -mindepth 1 -printf '%p %TY-%Tm-%Td %TT\n'
        done
    } | { if [[ -n $own ]]; then grep -v -F -e "$own " -e "$own/"; else cat; fi; } | LC_ALL=C sort
}

case ${1:-} in
record)
    listing >"$2"
    echo "home-check: $(wc -l <"$2") entries of $HOME recorded"
    ;;
compare)
    if ! diff <(cat "$2") <(listing) >"$2.diff"; then
        echo "home-check: the run changed $HOME ('<' as it was, '>' as it is):" >&2
        cat "$2.diff" >&2
        exit 1
    fi
    echo "home-check: $HOME is as it was"
    ;;
*)
    echo "usage: scripts/home-check.sh record|compare FILE" >&2
    exit 2
    ;;
esac
