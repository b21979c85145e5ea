# Sourced by the scripts that name the program's version (the installer's file name, the
# Debian package, the window captions the runs under Wine look for).
#
# program_version BUILD_DIR prints the version of a configured build: the header that CMake
# made from project() in CMakeLists.txt, where the version is written once.
program_version() {
    local header=$1/generated/taskvale-version.h
    [[ -f $header ]] || { echo "program_version: $header is missing; configure the build first" >&2; return 1; }
    sed -n 's/^#define TASKVALE_VERSION_TEXT "\(.*\)"$/\1/p' "$header"
}
