#!/usr/bin/env bash
# Takes the path a release build takes, with a throwaway certification authority and
# code-signing certificate made here (openssl): builds the installer signed with them
# (scripts/windows/build-windows-installer.sh), then verifies with osslsigncode, against
# that authority alone, the signatures of the program, of the uninstaller inside the
# installer, of the installer and of the MSI package, and that the password showed up nowhere in the output.
# The authority's key never leaves a private scratch folder, removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}

bash "$root/scripts/apt-install.sh" osslsigncode openssl
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "signed-installer-test: $*" >&2
    exit 1
}

# --- a throwaway authority and a code-signing certificate from it, valid for two days ----
(
    cd "$work"
    umask 077
    openssl rand -base64 30 >password
    openssl req -x509 -newkey rsa:3072 -noenc -keyout ca.key -out ca.pem -days 2 \
        -subj "/CN=Taskvale-Zaza CI throwaway authority" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:3072 -noenc -keyout signer.key -out signer.csr \
        -subj "/O=Brevant/CN=Brevant (CI throwaway)" 2>/dev/null
    printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
        "extendedKeyUsage=critical,codeSigning" >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile signer.ext -out signer.pem 2>/dev/null
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem \
        -passout file:password -out signer.p12
    rm ca.key signer.key signer.csr
)

# --- the signed build ------------------------------------------------------------------------
TASKVALE_SIGN_PKCS12=$work/signer.p12 TASKVALE_SIGN_PASSWORD_FILE=$work/password BUILD_DIR=$build_dir \
    bash "$root/scripts/windows/build-windows-installer.sh" 2>&1 | tee "$work/build.log"
if grep -qF -- "$(cat "$work/password")" "$work/build.log"; then
    fail "the certificate's password showed up in the build's output"
fi
source "$root/scripts/lib/version.bash"
version=$(program_version "$build_dir")

verified=0
verify() { # file
    if osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.log" 2>&1; then
        echo "signed-installer-test: $(basename "$1"): $(grep -m1 -i 'Signature verification' "$work/verify.log")"
        verified=$((verified + 1))
    else
        cat "$work/verify.log" >&2
        fail "the signature of $1 does not verify against the throwaway authority"
    fi
}
verify "$build_dir/installer/taskvale-zaza.exe"
verify "$build_dir/installer/Uninstall.exe"
verify "$build_dir/Taskvale-Zaza-$version-setup.exe"
verify "$build_dir/Taskvale-Zaza-$version.msi"
# The check means something: the unsigned program does not pass it.
if osslsigncode verify -CAfile "$work/ca.pem" -in "$build_dir/taskvale-zaza.exe" >/dev/null 2>&1; then
    fail "the unsigned program passed verification"
fi
echo "signed-installer-test: $verified signatures verified"
