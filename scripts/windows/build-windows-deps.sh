#!/usr/bin/env bash
# Builds the libraries that the Windows program needs and Debian does not ship for MinGW:
# OpenSSL and a static Qt (qtbase), both from Debian's own source packages: qtbase of the
# very version installed on this machine, so that the host's Qt tools (moc, uic, rcc) serve
# the cross build, and OpenSSL of the newest version the archive has, security fixes
# included. Nothing is downloaded from anywhere but Debian's archive, and apt-get source
# checks each package against the archive's signed index.
#
# The result is cached outside the clone, keyed by a hash of the recipe (the build options,
# the toolchain file, the Qt and compiler versions, and the revision below, raised whenever
# the steps change what they build), so a second run is at once; the source
# versions built are recorded in versions.txt beside the prefix:
#   ${TASKVALE_WINDOWS_DEPS_CACHE:-/var/cache/taskvale-zaza/windows-deps}/<hash>/prefix
#
#   --print-prefix   print the prefix for this recipe and exit, building nothing
# The last line printed is "prefix <folder>".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
started=$SECONDS
jobs=${TASKVALE_JOBS:-$(nproc)}

bash "$root/scripts/windows/install-windows-tools.sh"
bash "$root/scripts/apt-install.sh" dpkg-dev qt6-base-dev qt6-base-dev-tools perl make xz-utils

toolchain=$root/cmake/mingw-w64-x86_64.cmake
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

# Only administrators can create or write this folder on Windows. OpenSSL looks there for its
# configuration, which the program does not load anyway.
openssl_dir='C:/Program Files/Common Files/Taskvale-Zaza/ssl'

qt_options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -qt-host-path /usr
    -static -static-runtime -release -nomake tests -nomake examples
    -no-opengl -no-feature-vulkan -no-dbus -no-icu -qt-zlib -qt-libpng -no-libjpeg
    -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
    -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent
    -no-feature-printsupport -no-feature-testlib
    # Debian's tarball leaves out the Wacom tablet sources.
    -no-feature-tabletevent
    # What the program's windows never use: less to compile on a cold machine.
    -no-feature-graphicsview -no-feature-graphicseffect -no-feature-mdiarea
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-dial -no-feature-lcdnumber
    -no-feature-fontcombobox -no-feature-fontdialog -no-feature-colordialog -no-feature-wizard
    -no-feature-columnview -no-feature-datawidgetmapper -no-feature-syntaxhighlighter
    -no-feature-splashscreen -no-feature-keysequenceedit -no-feature-commandlinkbutton
    -no-feature-toolbox -no-feature-undoview -no-feature-pdf -no-feature-movie
    -no-feature-direct2d
    # Gui compiles its DirectWrite font database only with Direct2D, while the Windows platform
    # plugin asks for it whenever DirectWrite is on: without both, the program does not link.
    -no-feature-directwrite
)
# No engines or provider modules are loaded at run time; everything the program uses is
# built in.
openssl_options=(mingw64 no-shared no-tests no-module no-engine
    --cross-compile-prefix=x86_64-w64-mingw32- --libdir=lib)
# OpenSSL still compiles in a folder for engines and one for modules, taken from the prefix
# unless set: a prefix on this machine would name a folder like C:\var\cache\..., which any
# Windows user may create. They go beside the configuration folder, which only
# administrators can write.
openssl_make_dirs=("ENGINESDIR=$openssl_dir/engines-3" "MODULESDIR=$openssl_dir/ossl-modules")

recipe_revision=2
recipe=$(
    echo "revision $recipe_revision" "${qt_options[@]}" "${openssl_options[@]}" "$openssl_dir" \
        "${openssl_make_dirs[@]}"
    cat "$toolchain"
    echo "qt6-base $qt_version gcc $compiler_version"
)
hash=$(sha256sum <<<"$recipe" | cut -c1-16)
cache_root=${TASKVALE_WINDOWS_DEPS_CACHE:-/var/cache/taskvale-zaza/windows-deps}
cache=$cache_root/$hash
prefix=$cache/prefix

if [[ ${1:-} == --print-prefix ]]; then
    echo "prefix $prefix"
    exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

if [[ -f $cache/openssl.done && -f $cache/qt.done ]]; then
    echo "windows-deps: cached, ready after $((SECONDS - started)) s (warm)"
    echo "prefix $prefix"
    exit 0
fi

work=$cache/work
mkdir -p "$work" "$prefix"

# A private apt state that knows the deb-src twins of this machine's binary entries: the
# system's own sources and package lists stay as they are.
apt_state=$work/apt
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
sources=$apt_state/sources.list.d
mkdir -p "$sources"
for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$sources/$(basename "$f")"
done
if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$apt_state/sources.list"
else
    : >"$apt_state/sources.list"
fi
apt_options=(
    -o "Dir::Etc::SourceList=$apt_state/sources.list"
    -o "Dir::Etc::SourceParts=$sources"
    -o "Dir::State::Lists=$apt_state/lists"
    -o "Dir::Cache=$apt_state/cache"
    -o "APT::Sandbox::User=root"
)

# Fetches a source package into the work folder, the newest version first; a version that
# the archive lists but no longer serves is passed over for the next one.
fetch_source() { # package [version]
    local package=$1 wanted=${2:-} version
    if [[ ! -f $apt_state/lists/.updated ]]; then
        apt-get "${apt_options[@]}" update -qq
        touch "$apt_state/lists/.updated"
    fi
    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" |
        sed -n 's/^Version: //p' | sort -V -r); do
        [[ -n $wanted && $version != "$wanted" ]] && continue
        if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
            echo "$package $version" >>"$cache/versions.txt"
            return 0
        fi
        echo "windows-deps: $package $version could not be fetched; trying an older one" >&2
    done
    echo "windows-deps: no source of $package ${wanted:-} could be fetched" >&2
    return 1
}

if [[ ! -f $cache/openssl.done ]]; then
    step=$SECONDS
    rm -rf "$work"/openssl-*
    fetch_source openssl
    (
        cd "$work"/openssl-*/
        {
            ./Configure "${openssl_options[@]}" --prefix="$prefix" --openssldir="$openssl_dir" &&
                make -j"$jobs" "${openssl_make_dirs[@]}" && make install_sw
        } >build.log 2>&1 || { tail -40 build.log; exit 1; }
    )
    touch "$cache/openssl.done"
    echo "windows-deps: OpenSSL built in $((SECONDS - step)) s"
fi

if [[ ! -f $cache/qt.done ]]; then
    step=$SECONDS
    rm -rf "$work"/qt6-base-* "$work/qt-build"
    fetch_source qt6-base "$qt_version"
    mkdir -p "$work/qt-build"
    (
        cd "$work/qt-build"
        "$work"/qt6-base-*/configure -prefix "$prefix" "${qt_options[@]}" \
            -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1 ||
            { tail -40 configure.log; exit 1; }
        cmake --build . --parallel "$jobs" >build.log 2>&1 || { tail -40 build.log; exit 1; }
        cmake --install . >/dev/null
    )
    touch "$cache/qt.done"
    echo "windows-deps: qtbase built in $((SECONDS - step)) s"
fi

rm -rf "$work"
echo "windows-deps: ready after $((SECONDS - started)) s (cold)"
echo "prefix $prefix"
