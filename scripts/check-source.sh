#!/usr/bin/env bash
# The checks of the sources that need no build, each in seconds:
#   format        every C++ file of the repository as the root .clang-format lays it out
#                 (clang-format -i FILE mends one)
#   translations  resources/translations/*.ts hold every text of the sources and layouts as
#                 they are now (scripts/update-translations.sh brings them up to date), each
#                 translated
# Without arguments both run; the names choose. Exits non-zero when one fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
checks=("$@")
((${#checks[@]})) || checks=(format translations)

check_format() {
    bash scripts/apt-install.sh clang-format
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

# lupdate writes into a copy, so that the check changes nothing; a text that is new, changed,
# moved to another class or gone shows as a difference.
check_translations() {
    bash scripts/apt-install.sh qt6-l10n-tools
    local copy status=0
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' RETURN
    for ts in resources/translations/*.ts; do
        cp "$ts" "$copy/"
        /usr/lib/qt6/bin/lupdate -silent -source-language de -locations none -no-obsolete src resources \
            -ts "$copy/$(basename "$ts")"
        if ! diff -u "$ts" "$copy/$(basename "$ts")"; then
            echo "check-source: $ts is not current: run scripts/update-translations.sh and translate" \
                "what is new" >&2
            status=1
        fi
        if grep -n 'type="unfinished"' "$ts" >&2; then
            echo "check-source: $ts has texts without a finished translation (the lines above)" >&2
            status=1
        fi
    done
    return "$status"
}

failed=0
for check in "${checks[@]}"; do
    case $check in
    format | translations)
        if "check_$check"; then echo "check-source: $check ok"; else
            echo "check-source: $check FAILED" >&2
            failed=1
        fi
        ;;
    *) echo "check-source: no check '$check' (format, translations)" >&2; exit 2 ;;
    esac
done
exit "$failed"
