# Sourced by the scripts that name the program's version (the installer's file name, the
# Debian package, the window captions the runs under Wine look for) or the time of its build.
#
# program_version BUILD_DIR prints the version of a configured build: the header that CMake
# made from project() in CMakeLists.txt, where the version is written once.
program_version() {
    local header=$1/generated/taskvale-version.h
    [[ -f $header ]] || { echo "program_version: $header is missing; configure the build first" >&2; return 1; }
    sed -n 's/^#define TASKVALE_VERSION_TEXT "\(.*\)"$/\1/p' "$header"
}

# source_date_epoch ROOT prints the time that stands for every time a build would record:
# SOURCE_DATE_EPOCH when it is set, else the time of the checkout's last commit, so that the
# same commit gives the same bytes; the present time outside a git checkout.
source_date_epoch() {
    echo "${SOURCE_DATE_EPOCH:-$(git -C "$1" log -1 --format=%ct 2>/dev/null || date +%s)}"
}
