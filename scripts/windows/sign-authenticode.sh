#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (osslsigncode, SHA-256), with the
# code-signing certificate named by the environment:
#   TASKVALE_SIGN_PKCS12          the PKCS#12 file with the certificate, its chain and key
#   TASKVALE_SIGN_PASSWORD_FILE   a file whose first line is that file's password, or
#   TASKVALE_SIGN_PASSWORD        the password itself
#   TASKVALE_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping service, so that the
#                                 signature stays valid after the certificate expires
# The password reaches osslsigncode through a file or a pipe that it reads, never on a
# command line (every process's command line can be read by others, and build logs keep
# them) and never in this script's output.
#   sign-authenticode.sh --configured         exit status 0 when a certificate is given
#   sign-authenticode.sh [--keep COPY] FILE   signs FILE; COPY receives the signed file too
set -euo pipefail
set +x

configured() { [[ -n ${TASKVALE_SIGN_PKCS12:-} ]]; }
if [[ ${1:-} == --configured ]]; then
    configured
    exit
fi
keep=
if [[ ${1:-} == --keep ]]; then
    keep=${2:?}
    shift 2
fi
file=${1:?usage: sign-authenticode.sh [--keep COPY] FILE}

fail() {
    echo "sign-authenticode: $*" >&2
    exit 1
}
configured || fail "no certificate: set TASKVALE_SIGN_PKCS12"
[[ -r $TASKVALE_SIGN_PKCS12 ]] || fail "cannot read the certificate file $TASKVALE_SIGN_PKCS12"

# osslsigncode writes a new file and will not overwrite one.
scratch=$(mktemp -d "$(dirname "$file")/.signing.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
signed=$scratch/signed
options=(sign -pkcs12 "$TASKVALE_SIGN_PKCS12" -h sha256 -n Taskvale-Zaza)
[[ -n ${TASKVALE_SIGN_TIMESTAMP_URL:-} ]] && options+=(-ts "$TASKVALE_SIGN_TIMESTAMP_URL")
options+=(-in "$file" -out "$signed")

if [[ -n ${TASKVALE_SIGN_PASSWORD_FILE:-} ]]; then
    [[ -r $TASKVALE_SIGN_PASSWORD_FILE ]] || fail "cannot read the password file"
    # The first line alone, as openssl's file: passwords are read.
    osslsigncode "${options[@]}" -readpass <(head -n 1 "$TASKVALE_SIGN_PASSWORD_FILE" | tr -d '\r\n') \
        >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "signing $file failed"; }
elif [[ -v TASKVALE_SIGN_PASSWORD ]]; then
    # printf is built into bash: the password is in no process's arguments.
    osslsigncode "${options[@]}" -readpass <(printf '%s' "$TASKVALE_SIGN_PASSWORD") \
        >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "signing $file failed"; }
else
    fail "no password: set TASKVALE_SIGN_PASSWORD_FILE or TASKVALE_SIGN_PASSWORD"
fi
chmod --reference="$file" "$signed"
mv "$signed" "$file"
[[ -z $keep ]] || cp "$file" "$keep"
echo "sign-authenticode: signed $(basename "$file")"
