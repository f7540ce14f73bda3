#!/usr/bin/env bash
# Writes the reference texts of the code conversion tests into OUTDIR, all made by glibc's
# iconv from code lists generated here, so that no expected byte is typed by hand.
#
#   x0208-lines.{euc,sjis,jis}  every JIS X 0208 character, one per line (LF)
#   x0208-long.{euc,sjis,jis}   the same characters as one line
#   kana.{sjis,euc,jis}         the 63 half-width katakana, one per line; JIS through //TRANSLIT
#   cp932-utf8.tsv              Shift-JIS code <TAB> its UTF-8 under CP932 (hex), for rows 2,
#                               13, 89-92, the user-defined area and the IBM extensions
#   row13-eucms.tsv             row 13 code <TAB> its EUC-JP-MS bytes (hex)
#
# Usage: jconvert-references.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: jconvert-references.sh OUTDIR" >&2; exit 2; }
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# iconv -c leaves a line empty for a character the target lacks and exits with 1 for it.
conv() { iconv -c "$@" || [ $? -eq 1 ]; }

# --- JIS X 0208: the 94 x 94 EUC-JP pairs; what both Shift-JIS and ISO-2022-JP keep.
perl -e 'for $a (0xA1..0xFE) { for $b (0xA1..0xFE) { print chr($a), chr($b), "\n" } }' >"$tmp/all.euc"
conv -f EUC-JP -t SHIFT_JIS "$tmp/all.euc" >"$tmp/all.sjis"
conv -f EUC-JP -t ISO-2022-JP "$tmp/all.euc" >"$tmp/all.jis"
perl - "$tmp" "$out" <<'PERL'
use strict; use warnings;
my ($tmp, $out) = @ARGV;
sub lines { open(my $f, '<:raw', $_[0]) or die "$_[0]: $!"; local $/ = "\n"; my @l = <$f>; chomp @l; @l }
my @euc = lines("$tmp/all.euc"); my @sjis = lines("$tmp/all.sjis"); my @jis = lines("$tmp/all.jis");
die "line counts differ" unless @euc == @sjis && @euc == @jis;
my @keep = grep { length $sjis[$_] && length $jis[$_] } 0 .. $#euc;
for my $set (['euc', \@euc], ['sjis', \@sjis], ['jis', \@jis]) {
  open(my $f, '>:raw', "$out/x0208-lines.$set->[0]") or die $!;
  print $f map { "$set->[1][$_]\n" } @keep;
}
open(my $f, '>:raw', "$out/x0208-long.euc") or die $!;
print $f join('', map { $euc[$_] } @keep), "\n";
PERL
conv -f EUC-JP -t SHIFT_JIS "$out/x0208-long.euc" >"$out/x0208-long.sjis"
conv -f EUC-JP -t ISO-2022-JP "$out/x0208-long.euc" >"$out/x0208-long.jis"

# --- Half-width katakana.
perl -e 'print chr($_), "\n" for 0xA1..0xDF' >"$out/kana.sjis"
conv -f SHIFT_JIS -t EUC-JP "$out/kana.sjis" >"$out/kana.euc"
conv -f SHIFT_JIS -t ISO-2022-JP//TRANSLIT "$out/kana.sjis" >"$out/kana.jis"

# --- Code page 932 codes, one per line, and what iconv makes of each.
# table FROM TO FILE RANGE...: "CODE<TAB>HEX" for each code iconv converts.
table() {
  local from=$1 to=$2 file=$3; shift 3
  perl -e 'for my $r (@ARGV) { my ($lo, $hi) = map { hex } split /-/, $r;
             for my $c ($lo .. $hi) { my $t = $c & 0xFF; next if $t < 0x40 || $t == 0x7F || $t > 0xFC;
               printf "%04X\n", $c } }' "$@" >"$tmp/codes"
  perl -ne 'chomp; print chr(hex substr($_, 0, 2)), chr(hex substr($_, 2, 2)), "\n"' "$tmp/codes" >"$tmp/codes.bin"
  conv -f "$from" -t "$to" "$tmp/codes.bin" >"$tmp/codes.out"
  perl - "$tmp/codes" "$tmp/codes.out" >"$file" <<'PERL'
use strict; use warnings;
sub lines { open(my $f, '<:raw', $_[0]) or die "$_[0]: $!"; local $/ = "\n"; my @l = <$f>; chomp @l; @l }
my @codes = lines($ARGV[0]); my @got = lines($ARGV[1]);
die "line counts differ" unless @codes == @got;
for my $i (0 .. $#codes) { print "$codes[$i]\t", unpack('H*', $got[$i]), "\n" if length $got[$i]; }
PERL
}
table CP932 UTF-8 "$out/cp932-utf8.tsv" 8140-81FC 8740-879C ED40-EEFC F040-F9FC FA40-FC4B
table CP932 EUC-JP-MS "$out/row13-eucms.tsv" 8740-879C
