#!/usr/bin/env bash
# Builds the per-user Windows installer build-windows/Taskvale-Zaza-<version>-setup.exe with
# NSIS from the cross-built program (scripts/windows/build-windows.sh, run first when the
# program is missing), and the per-machine MSI package build-windows/Taskvale-Zaza-<version>.msi
# (scripts/windows/build-windows-msi.sh) with the same program. The program as the installer carries it, and as a release publishes
# it, is build-windows/installer/taskvale-zaza.exe.
#
# Given a code-signing certificate (TASKVALE_SIGN_PKCS12 and its password in
# TASKVALE_SIGN_PASSWORD_FILE or TASKVALE_SIGN_PASSWORD; see sign-authenticode.sh), the
# program, the uninstaller inside the installer and the installer are signed with
# Authenticode, and so are the MSI package and its custom action;
# build-windows/installer/Uninstall.exe is a copy of the signed uninstaller.
# Without one, everything stays unsigned and the script says so.
#
# The same commit gives the same bytes: the files carry the commit's time (SOURCE_DATE_EPOCH)
# as their date inside the installer. The last line names the installer and its size.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
sign=$root/scripts/windows/sign-authenticode.sh

bash "$root/scripts/windows/install-windows-tools.sh"
exe=$build_dir/taskvale-zaza.exe
if [[ ! -f $exe ]]; then
    BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows.sh"
fi
source "$root/scripts/lib/version.bash"
version=$(program_version "$build_dir")
installer=$build_dir/Taskvale-Zaza-$version-setup.exe
epoch=$(source_date_epoch "$root")

staged=$build_dir/installer
rm -rf "$staged"
mkdir -p "$staged"
cp "$exe" "$staged/taskvale-zaza.exe"
defines=()
if bash "$sign" --configured; then
    bash "$sign" "$staged/taskvale-zaza.exe"
    # makensis runs this on the uninstaller before it goes into the installer.
    defines+=(-DSIGN_COMMAND="bash '$sign' --keep '$staged/Uninstall.exe'")
fi
touch -d "@$epoch" "$staged/taskvale-zaza.exe"

makensis -V2 -DVERSION="$version" -DEXE="$staged/taskvale-zaza.exe" -DOUTFILE="$installer" \
    -DICON="$root/resources/taskvale-zaza.ico" "${defines[@]}" "$root/packaging/windows/taskvale-zaza.nsi"
if bash "$sign" --configured; then
    bash "$sign" "$installer"
    echo "installer: the program, the uninstaller and the installer are signed"
else
    echo "installer: UNSIGNED: no code-signing certificate given (TASKVALE_SIGN_PKCS12 with" \
        "TASKVALE_SIGN_PASSWORD_FILE or TASKVALE_SIGN_PASSWORD)"
fi
echo "installer: $installer, $(stat -c %s "$installer") bytes"
BUILD_DIR=$build_dir bash "$root/scripts/windows/build-windows-msi.sh"
