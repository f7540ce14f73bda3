#!/usr/bin/env bash
# Writes the file-encoding fixtures into OUTDIR, all made by glibc's iconv from the sample
# text beside this script (UTF-8; it avoids the characters whose JIS and Microsoft mappings
# differ), so that no expected byte is typed by hand.
#
#   sample.<kind>      the sample in each encoding: utf8, utf8bom, utf16le and utf16be (with
#                      their marks), euc, jis (ISO-2022-JP), sjis (CP932), utf7 (every base64
#                      run closed by "-", as the detector expects)
#   sample.ref         the sample as UTF-16 LE without mark: the decoding of every one of them
#   sample.<kind>.cuts for every count n from 1 to the file's size, how many UTF-16 units of
#                      sample.ref glibc's iconv decodes from the file's first n bytes (its mark
#                      left out): a cut character is not decoded
#   variants.utf8      〜 − ‖ — ¢ £ ¬ as other systems write them (U+301C, U+2212, U+2016, U+2014,
#                      U+00A2, U+00A3, U+00AC); variants.utf16le the same with its mark;
#                      variants.sjis what iconv's CP932 makes of them
#   utf7-long.utf7     a few hundred characters with Japanese runs of every length from 1 to
#                      12, as iconv -t UTF-7 writes them (runs ended by what follows)
#   utf7-long.ref      its UTF-16 LE
#
# Usage: encoding-fixtures.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: encoding-fixtures.sh OUTDIR" >&2; exit 2; }
out=$1
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/encoding-sample.txt
mkdir -p "$out"

iconv -f UTF-8 -t UTF-16LE "$sample" >"$out/sample.ref"
cp "$sample" "$out/sample.utf8"
{ printf '\xEF\xBB\xBF'; cat "$sample"; } >"$out/sample.utf8bom"
{ printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$sample"; } >"$out/sample.utf16le"
{ printf '\xFE\xFF'; iconv -f UTF-8 -t UTF-16BE "$sample"; } >"$out/sample.utf16be"
iconv -f UTF-8 -t EUC-JP "$sample" >"$out/sample.euc"
iconv -f UTF-8 -t ISO-2022-JP "$sample" >"$out/sample.jis"
iconv -f UTF-8 -t CP932 "$sample" >"$out/sample.sjis"
iconv -f UTF-8 -t UTF-7 "$sample" | perl -pe 's{(\+[A-Za-z0-9+/]+)(?![A-Za-z0-9+/-])}{$1-}g' >"$out/sample.utf7"
# Closing the runs changes no character.
iconv -f UTF-7 -t UTF-16LE "$out/sample.utf7" | cmp -s - "$out/sample.ref" ||
  { echo "encoding-fixtures: the closed UTF-7 runs decode differently" >&2; exit 1; }

printf '\xE3\x80\x9C\xE2\x88\x92\xE2\x80\x96\xE2\x80\x94\xC2\xA2\xC2\xA3\xC2\xAC\n' >"$out/variants.utf8"
{ printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$out/variants.utf8"; } >"$out/variants.utf16le"
iconv -f UTF-8 -t CP932 "$out/variants.utf8" >"$out/variants.sjis"

# iconv(3) in one process: a program per cut would take minutes on a busy machine.
python3 - "$out" <<'PY'
import ctypes, sys
libc = ctypes.CDLL(None)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)] * 2
libc.iconv_close.argtypes = [ctypes.c_void_p]

def units(encoding, data):
    # What iconv writes before it stops at the cut character.
    cd = libc.iconv_open(b"UTF-16LE", encoding)
    if cd == ctypes.c_void_p(-1).value:
        sys.exit("encoding-fixtures: iconv knows no " + encoding.decode())
    src = ctypes.create_string_buffer(data, len(data) + 1)
    dst = ctypes.create_string_buffer(4 * len(data) + 16)
    ip, il = ctypes.c_void_p(ctypes.addressof(src)), ctypes.c_size_t(len(data))
    op, ol = ctypes.c_void_p(ctypes.addressof(dst)), ctypes.c_size_t(len(dst))
    libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
    libc.iconv_close(cd)
    return (len(dst) - ol.value) // 2

out = sys.argv[1]
for kind, encoding, mark in [("utf8", b"UTF-8", 0), ("utf8bom", b"UTF-8", 3), ("utf16le", b"UTF-16LE", 2),
                             ("utf16be", b"UTF-16BE", 2), ("euc", b"EUC-JP", 0), ("jis", b"ISO-2022-JP", 0),
                             ("sjis", b"CP932", 0), ("utf7", b"UTF-7", 0)]:
    data = open(f"{out}/sample.{kind}", "rb").read()
    counts = [units(encoding, data[mark:n]) if n > mark else 0 for n in range(1, len(data) + 1)]
    with open(f"{out}/sample.{kind}.cuts", "w") as f:
        f.write(" ".join(map(str, counts)) + "\n")
PY

# Runs of 1 to 12 characters (every length modulo 3), each between ASCII words.
perl -CO -e 'my @ja = map { chr } (0x3042 .. 0x3093, 0x4E00 .. 0x4E20);
             my $k = 0;
             for my $round (1 .. 3) { for my $len (1 .. 12) {
               print "w$len ", join("", map { $ja[$k++ % @ja] } 1 .. $len), ($len % 4 ? " " : "\r\n");
             } }' >"$out/utf7-long.txt"
iconv -f UTF-8 -t UTF-7 "$out/utf7-long.txt" >"$out/utf7-long.utf7"
iconv -f UTF-8 -t UTF-16LE "$out/utf7-long.txt" >"$out/utf7-long.ref"
