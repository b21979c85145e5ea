#!/usr/bin/python3
"""Finishes a Windows executable as a signing tool would leave it without its signature:
pads the file with zero bytes to a multiple of 8 and writes the PE checksum into the
optional header. The linker leaves the checksum 0; osslsigncode pads, signs and sets it,
and `osslsigncode remove-signature` takes the signature off and sets it again. With this
step a signed release with its signature removed is byte for byte the unsigned build, so
anyone can compare the two.

    pe-checksum.py FILE
"""
import struct
import sys


def pe_checksum(data: bytes) -> int:
    """The checksum of an image whose length is even and whose checksum field holds 0."""
    total = sum(word for (word,) in struct.iter_unpack("<H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main() -> int:
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        sys.exit(f"pe-checksum: {path} is not an executable")
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        sys.exit(f"pe-checksum: {path} has no PE header")
    checksum_offset = pe_offset + 24 + 64  # signature, file header, then in the optional header
    data += b"\0" * (-len(data) % 8)
    data = bytearray(data)
    struct.pack_into("<I", data, checksum_offset, 0)
    struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data)))
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
