#!/usr/bin/env bash
# Builds the per-machine MSI package build-windows/Taskvale-Zaza-<version>.msi from
# packaging/windows/taskvale-zaza.wxs with Debian's wixl, the program as the installer carries
# it (build-windows/installer/taskvale-zaza.exe, signed when the build signs) and the custom
# action build-windows/msi-actions.dll. scripts/windows/build-windows-installer.sh runs it.
#
# wixl lacks a few of WiX's elements; msibuild sets what the package needs beyond them: the
# conditions of the preset components (a preset is written only when its property is given),
# the condition of starting a tray program again, and the removal of an older version before
# the new one is installed (WiX's afterInstallValidate).
#
# The same commit gives the same bytes: wixl writes its tables in an order that changes from
# run to run and stamps the present time and a random package code, so the tables are dumped
# and put together again in a fixed order, the package code is derived from what the package
# holds, the product code from the version, and the clock reads SOURCE_DATE_EPOCH (faketime).
# The last line names the package and its size.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
sign=$root/scripts/windows/sign-authenticode.sh

bash "$root/scripts/apt-install.sh" wixl msitools faketime python3
source "$root/scripts/lib/version.bash"
version=$(program_version "$build_dir")
epoch=$(source_date_epoch "$root")
exe=$build_dir/installer/taskvale-zaza.exe
actions=$build_dir/msi-actions.dll
[[ -f $exe ]] || { echo "build-windows-msi: $exe is missing; run build-windows-installer.sh" >&2; exit 1; }
[[ -f $actions ]] || { echo "build-windows-msi: $actions is missing; run build-windows.sh" >&2; exit 1; }
msi=$build_dir/Taskvale-Zaza-$version.msi

work=$(mktemp -d "$build_dir/.msi.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$actions" "$work/msi-actions.dll"
if bash "$sign" --configured; then
    bash "$sign" "$work/msi-actions.dll"
fi
cp "$root/resources/taskvale-zaza.ico" "$work/taskvale-zaza.ico"
cp "$exe" "$work/taskvale-zaza.exe"
# The cabinet keeps each file's time.
touch -d "@$epoch" "$work/taskvale-zaza.exe" "$work/msi-actions.dll" "$work/taskvale-zaza.ico"

# The upgrade code of the .wxs is the namespace of the codes derived here.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9a-f-]*\)".*/\1/p' "$root/packaging/windows/taskvale-zaza.wxs")
read -r product_code package_code < <(python3 - "$upgrade_code" "$version" "$work/taskvale-zaza.exe" \
    "$work/msi-actions.dll" "$root/packaging/windows/taskvale-zaza.wxs" <<'EOF'
import hashlib, sys, uuid
namespace = uuid.UUID(sys.argv[1])
contents = hashlib.sha256()
for path in sys.argv[3:]:
    contents.update(open(path, "rb").read())
print(str(uuid.uuid5(namespace, "product " + sys.argv[2])).upper(),
      str(uuid.uuid5(namespace, "package " + contents.hexdigest())).upper())
EOF
)

clock=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
at_commit_time() { TZ=UTC faketime -f "$clock" "$@"; }

(
    cd "$work"
    wixl -a x64 -D Version="$version" -D ProductCode="$product_code" -D Exe=taskvale-zaza.exe \
        -D Actions=msi-actions.dll -D Icon=taskvale-zaza.ico -o raw.msi "$root/packaging/windows/taskvale-zaza.wxs"
    mkdir tables
    msidump -t -s -d tables raw.msi >/dev/null
    cd tables
    # A table's stream column names its file below a folder of the table's name.
    mkdir Binary Icon
    cp _Streams/Binary.* Binary/
    cp _Streams/Icon.* Icon/
    # The summary's times of creation and of the last save (12, 13) are wixl's clock.
    sed -i "s|^\(1[23]\)\t[0-9/]* [0-9:]*\r\$|\1\t${clock//-//}\r|" _SummaryInformation.idt
    imports=()
    for table in $(ls ./*.idt | LC_ALL=C sort); do imports+=(-i "$table"); done
    at_commit_time msibuild ../package.msi "${imports[@]}"
    at_commit_time msibuild ../package.msi -a program.cab _Streams/program.cab
    # A removal takes every component away, whatever the properties are then: a condition that
    # is false at the removal would leave its values behind.
    condition() { # component condition
        at_commit_time msibuild ../package.msi -q \
            "UPDATE Component SET Condition = '($2) OR REMOVE~=\"ALL\"' WHERE Component = '$1'"
    }
    condition PresetInterval 'INTERVAL'
    condition PresetAutostart 'AUTOSTART'
    condition MachineAutostart 'AUTOSTART = "1"'
    condition PresetShowEvery 'SHOWEVERY'
    condition PresetOnlyNew 'ONLYNEW'
    condition PresetOpenList 'OPENLIST'
    condition PresetClick 'CLICK'
    condition PresetDoubleClick 'DOUBLECLICK'
    condition PresetProxy 'PROXY'
    condition PresetServiceUrl 'SERVICEURL'
    # The old version goes before the new one is installed, so that no file or value of the
    # two is shared.
    at_commit_time msibuild ../package.msi -q "UPDATE InstallExecuteSequence SET Sequence = 1401 WHERE Action = 'RemoveExistingProducts'"
    # Started again only after an installation, as the user who ran it, and without waiting.
    at_commit_time msibuild ../package.msi -q "UPDATE InstallExecuteSequence SET Condition = 'TASKVALE_TRAY_PROGRAM_RAN = \"1\" AND NOT REMOVE~=\"ALL\"' WHERE Action = 'StartTrayProgram'"
    at_commit_time msibuild ../package.msi -q "UPDATE CustomAction SET Type = 210 WHERE Action = 'StartTrayProgram'"
    at_commit_time msibuild ../package.msi -s "Taskvale-Zaza $version" Brevant "x64;1031" "{$package_code}"
)
mv "$work/package.msi" "$msi"
if bash "$sign" --configured; then
    bash "$sign" "$msi"
fi
echo "msi: $msi, $(stat -c %s "$msi") bytes"
