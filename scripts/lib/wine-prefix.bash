# Sourced by the scripts that run the Windows build under Wine: a throwaway Wine prefix in a
# scratch folder ($scratch), removed with its server when the script ends, set up as a
# Windows user's machine would be. Debian's wine64 keeps its programs out of PATH.
export PATH="$PATH:/usr/lib/wine"
scratch=$(mktemp -d)
mkdir -p "$scratch/tmp"
# TMPDIR keeps the server's socket folder in the scratch folder too. The host's certificate
# settings would let OpenSSL under Wine trust what Windows does not: a Windows user has none.
export WINEPREFIX="$scratch/prefix" TMPDIR="$scratch/tmp" WINEDEBUG=-all
unset SSL_CERT_FILE SSL_CERT_DIR
# Wine writes nothing outside the scratch folder. Its menu builder would put menu entries, desktop
# files and icons for each installed program into ~/.local and ~/.config, so it is off; the shell
# folders of the prefix (Desktop, Documents, Downloads, ...) would be links into the home folder,
# so they are made folders of the prefix below; and whatever else Wine or its libraries keep in
# a home (fontconfig's cache, say) goes to a home of the run's own.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$scratch/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
mkdir -p "$HOME"
# The program speaks the language of the user's Windows, and these runs meet it in German, its
# own, as a German office's Windows would show it. Wine takes that language from the locale,
# which is made here from Debian's locale sources (the machine need not have it generated).
mkdir -p "$scratch/locale"
localedef -i de_DE -f UTF-8 "$scratch/locale/de_DE.UTF-8" >/dev/null 2>&1 ||
    [[ -e $scratch/locale/de_DE.UTF-8/LC_MESSAGES ]]
export LOCPATH="$scratch/locale"
# Bash itself looked for locales before LOCPATH was set and would warn that it has none.
{ export LC_ALL=de_DE.UTF-8; } 2>/dev/null
unset LANGUAGE

wine_prefix_cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap wine_prefix_cleanup EXIT

# A persistent server saves each program's start from setting Wine up again. Wine's own
# background programs keep whatever output they were started with open, so they get none.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine64 wineboot --init </dev/null >/dev/null 2>&1
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
    if [[ -L $folder ]]; then
        rm "$folder"
        mkdir "$folder"
    fi
done
# An update of the prefix (a newer Wine) would link them again.
echo disable >"$WINEPREFIX/.update-timestamp"

# Without Windows' fonts Qt would fall back to a symbol font and edit fields would show no
# text; the dialog fonts are mapped to DejaVu Sans, as Windows' own would be there.
for font in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "DejaVu Sans" /f \
        </dev/null >/dev/null 2>&1
done
