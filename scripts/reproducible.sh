#!/usr/bin/env bash
# Builds the checked-out commit twice, from two clones in folders of different names and
# depths, compiled afresh (no compiler cache), and compares what is shipped byte for byte:
# the Debian package, the Windows program, the Windows installer and the MSI package (all
# unsigned; a signature carries its own time and certificate, see the README on comparing a signed
# release). Each build sets SOURCE_DATE_EPOCH to the commit's time, as the build scripts do.
# The last line is "reproducible: N identical, N differ"; the exit status is non-zero when
# anything differs.
#   scripts/reproducible.sh [--deb-only | --windows-only]
#   scripts/reproducible.sh --against-checkout
#       the first build is the one already in this checkout (build-deb/ and build-windows/,
#       as CI's earlier stages made them with scripts/debian/package-deb.sh and
#       scripts/windows/build-windows.sh; its installer and MSI package are made again
#       unsigned), and only the
#       second is built, in a fresh clone elsewhere
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
what=${1:-all}

commit=$(git -C "$root" rev-parse HEAD)
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
    echo "reproducible: building commit ${commit:0:12}; changes not committed are left out" >&2
fi
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER TASKVALE_SIGN_PKCS12
work=$(mktemp -d "${TMPDIR:-/tmp}/taskvale-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
sources=("$work/a/taskvale-zaza" "$work/second-build/somewhere/deeper/tz")

build() { # source folder
    local source=$1
    git clone -q --no-hardlinks "$root" "$source"
    git -C "$source" checkout -q --detach "$commit"
    if [[ $what != --windows-only ]]; then
        BUILD_DIR=$source/build-deb bash "$source/scripts/debian/package-deb.sh" >"$source.deb.log" 2>&1 ||
            { tail -30 "$source.deb.log"; return 1; }
    fi
    if [[ $what != --deb-only ]]; then
        BUILD_DIR=$source/build-windows bash "$source/scripts/windows/build-windows.sh" \
            -DTASKVALE_BUILD_TESTS=OFF >"$source.windows.log" 2>&1 || { tail -30 "$source.windows.log"; return 1; }
        BUILD_DIR=$source/build-windows bash "$source/scripts/windows/build-windows-installer.sh" \
            >>"$source.windows.log" 2>&1 || { tail -30 "$source.windows.log"; return 1; }
    fi
}

# The checkout's own builds as the first: the files compared, and an unsigned installer
# from its program.
adopt_checkout() { # folder standing for the first source folder
    local first=$1 deb
    deb=$(ls "$root"/build-deb/taskvale-zaza_*.deb)
    mkdir -p "$first/build-deb" "$first/build-windows/generated"
    cp "$deb" "$first/build-deb/"
    cp "$root/build-windows/taskvale-zaza.exe" "$root/build-windows/msi-actions.dll" "$first/build-windows/"
    # The version the installer's name and its entries carry.
    cp "$root/build-windows/generated/taskvale-version.h" "$first/build-windows/generated/"
    BUILD_DIR=$first/build-windows bash "$root/scripts/windows/build-windows-installer.sh" \
        >"$first.windows.log" 2>&1 || { tail -30 "$first.windows.log"; return 1; }
}

for source in "${sources[@]}"; do
    begun=$SECONDS
    if [[ $what == --against-checkout && $source == "${sources[0]}" ]]; then
        adopt_checkout "$source"
        echo "reproducible: the first build is the one in $root"
        continue
    fi
    build "$source"
    echo "reproducible: built in $source in $((SECONDS - begun)) s"
done

identical=0
differ=0
compare() { # path below each source folder
    local one=${sources[0]}/$1 two=${sources[1]}/$1
    if [[ ! -f $one || ! -f $two ]]; then
        echo "reproducible: $1 DIFFERS: missing from a build"
        differ=$((differ + 1))
    elif cmp -s "$one" "$two"; then
        echo "reproducible: $1 identical, sha256 $(sha256sum <"$one" | cut -c1-64)"
        identical=$((identical + 1))
    else
        echo "reproducible: $1 DIFFERS ($(cmp -l "$one" "$two" 2>/dev/null | wc -l) bytes differ;" \
            "sizes $(stat -c %s "$one") and $(stat -c %s "$two"))"
        differ=$((differ + 1))
    fi
}
if [[ $what != --windows-only ]]; then
    deb=$(cd "${sources[0]}" && ls build-deb/taskvale-zaza_*.deb)
    compare "$deb"
    if ! cmp -s "${sources[0]}/$deb" "${sources[1]}/$deb"; then
        diff <(dpkg-deb -c "${sources[0]}/$deb") <(dpkg-deb -c "${sources[1]}/$deb") | head -20 || true
    fi
fi
if [[ $what != --deb-only ]]; then
    compare build-windows/taskvale-zaza.exe
    compare "$(cd "${sources[0]}" && ls build-windows/Taskvale-Zaza-*-setup.exe)"
    compare "$(cd "${sources[0]}" && ls build-windows/Taskvale-Zaza-*.msi)"
fi
echo "reproducible: done after $((SECONDS - started)) s"
echo "reproducible: $identical identical, $differ differ"
((differ == 0 && identical > 0))
