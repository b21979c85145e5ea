#!/usr/bin/env bash
# Builds the per-user Windows installer build-windows/Taskvale-Zaza-<version>-setup.exe with
# NSIS from the cross-built program (scripts/windows/build-windows.sh, run first when the program is
# missing). The last line names the installer and its size.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}

bash "$root/scripts/windows/install-windows-tools.sh"
exe=$build_dir/taskvale-zaza.exe
if [[ ! -f $exe ]]; then
    BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows.sh"
fi
source "$root/scripts/lib/version.bash"
version=$(program_version "$build_dir")
installer=$build_dir/Taskvale-Zaza-$version-setup.exe

makensis -V2 -DVERSION="$version" -DEXE="$exe" -DOUTFILE="$installer" \
    -DICON="$root/resources/taskvale-zaza.ico" "$root/packaging/windows/taskvale-zaza.nsi"
echo "installer: $installer, $(stat -c %s "$installer") bytes"
