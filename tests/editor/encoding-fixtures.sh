#!/usr/bin/env bash
# Writes the file-encoding fixtures into OUTDIR, all made by glibc's iconv from the sample
# text beside this script (UTF-8; it avoids the characters whose JIS and Microsoft mappings
# differ), so that no expected byte is typed by hand.
#
#   sample.<kind>      the sample in each encoding: utf8, utf8bom, utf16le and utf16be (with
#                      their marks), euc, jis (ISO-2022-JP), sjis (CP932), utf7 (every base64
#                      run closed by "-", as the detector expects)
#   sample.ref         the sample as UTF-16 LE without mark: the decoding of every one of them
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

# Runs of 1 to 12 characters (every length modulo 3), each between ASCII words.
perl -CO -e 'my @ja = map { chr } (0x3042 .. 0x3093, 0x4E00 .. 0x4E20);
             my $k = 0;
             for my $round (1 .. 3) { for my $len (1 .. 12) {
               print "w$len ", join("", map { $ja[$k++ % @ja] } 1 .. $len), ($len % 4 ? " " : "\r\n");
             } }' >"$out/utf7-long.txt"
iconv -f UTF-8 -t UTF-7 "$out/utf7-long.txt" >"$out/utf7-long.utf7"
iconv -f UTF-8 -t UTF-16LE "$out/utf7-long.txt" >"$out/utf7-long.ref"
