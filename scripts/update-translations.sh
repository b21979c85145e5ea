#!/usr/bin/env bash
# Brings the translation files in resources/translations/ up to date with the texts in the
# sources and window layouts (German is the source language): new texts appear there
# untranslated, texts that are gone are dropped. The build turns the files into the program's
# translations with lrelease; a text left untranslated shows in German.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/apt-install.sh" qt6-l10n-tools
cd "$root"
for ts in resources/translations/*.ts; do
    /usr/lib/qt6/bin/lupdate -source-language de -locations none -no-obsolete src resources -ts "$ts"
done
