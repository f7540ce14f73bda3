#!/usr/bin/env python3
"""Reference matches for the editor's plain-text search, from the plain definition.

Usage: search-refs.py OUTDIR

Writes into OUTDIR, in Shift-JIS (code page 932):
  text.txt   the searched text, lines ending in CR LF
  refs.txt   per pattern: "#P <mode>" TAB pattern, then "M <offset> <length>" for each match
             (byte offset and byte length in text.txt), then "E". Modes: "c" case-sensitive,
             "i" case-insensitive, "f" fuzzy and case-insensitive, "F" fuzzy and case-sensitive.

The definition works on the decoded text, one character start after another: a match is the
pattern's characters equal to the text's characters from there; the next search starts
behind it. Case-insensitive: ASCII letters and the letter pairs of code page 932 (full-width
Latin, Greek, Cyrillic, Roman numerals) are lower-cased. Fuzzy: ASCII becomes its full-width
form (U+FF01 to U+FF5E, the space U+3000) and half-width katakana full-width by NFKC (a voicing
mark joining the kana before it). The texts and patterns are taken from the regular-expression
tests' corpora, with words of the other scripts the search folds added.
"""
import os
import random
import runpy
import sys
import types
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))


def load_grep_refs():
    # The regular-expression references' corpus builder (its file name is no module name).
    return types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "grep-refs.py")))


# Words of the scripts the regular-expression corpora lack: half-width katakana with marks
# that join (only those code page 932 has a full-width form for), full-width Latin, Greek,
# Cyrillic, Roman numerals, the ideographic space.
EXTRA_WORDS = [
    "ｶﾞｷﾞｸﾞ", "ﾊﾟﾋﾟﾌﾟ", "ｳﾞｧｲｵﾘﾝ", "ﾃﾞｰﾀ", "ｺﾝﾋﾟｭｰﾀ", "ｱｲｳ", "ﾊﾞｯｸﾞ", "ﾄﾞｱ",
    "ガギグ", "パピプ", "ヴァイオリン", "データ", "コンピュータ", "バッグ", "ドア",
    "ＡＢＣ", "ａｂｃ", "Ａｂｃ", "ＸＹＺ", "ｘｙｚ", "abc", "ABC", "Abc", "xyz", "XYZ",
    "ΑΒΓ", "αβγ", "Ωω", "АБВ", "абв", "Ёё", "Яя", "Ⅰ", "ⅰ", "Ⅹ", "ⅹ", "ⅠⅡⅢ", "ⅰⅱⅲ",
    "　", "a b", "１２３", "123", "東京駅", "会社",
]


def lower(ch):
    o = ord(ch)
    if "A" <= ch <= "Z" or 0xFF21 <= o <= 0xFF3A or 0x391 <= o <= 0x3A9 or 0x410 <= o <= 0x42F or ch == "\u0401":
        return ch.lower()
    if 0x2160 <= o <= 0x2169:
        return chr(o + 0x10)
    return ch


def units(s, fuzzy, case):
    """The characters of s as compared, each with the number of characters of s it covers."""
    out = []
    i = 0
    while i < len(s):
        ch, n = s[i], 1
        if fuzzy:
            o = ord(ch)
            if ch == " ":
                ch = "\u3000"
            elif 0x21 <= o <= 0x7E:
                ch = chr(o + 0xFEE0)
            elif 0xFF61 <= o <= 0xFF9F:
                pair = s[i:i + 2]
                joined = unicodedata.normalize("NFKC", pair)
                if len(pair) == 2 and len(joined) == 1 and 0xFF9E <= ord(pair[1]) <= 0xFF9F:
                    ch, n = joined, 2
                else:
                    ch = unicodedata.normalize("NFKC", ch)
        if not case:
            ch = lower(ch)
        out.append((ch, n))
        i += n
    return out


def matches(text, offsets, text_units, pattern, fuzzy, case):
    """text_units[i]: the compared character starting at character i and how many it covers."""
    pat = [u for u, _ in units(pattern, fuzzy, case)]
    result = []
    i = 0
    while i < len(text):
        j, k = i, 0
        while k < len(pat) and j < len(text) and text_units[j][0] == pat[k]:
            j += text_units[j][1]
            k += 1
        if k == len(pat):
            result.append((offsets[i], offsets[j] - offsets[i]))
            i = j
        else:
            i += 1
    return result


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: search-refs.py OUTDIR\n")
        sys.exit(1)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    grep_refs = load_grep_refs()
    rng = random.Random(20261213)
    lines = []
    for chars in (grep_refs.ASCII_CHARS, grep_refs.JA_CHARS):
        lines += grep_refs.corpus(rng, chars, 200)
    # Longer lines of words, so that word wrap cuts matches over several rows and the text
    # fills several blocks.
    words = EXTRA_WORDS + [w for w in lines if w]
    for _ in range(400):
        lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(1, 12))))
    rng.shuffle(lines)
    text = "".join(line + "\r\n" for line in lines)

    patterns = []
    seen = set()
    def add(p, mode):
        if p and (p, mode) not in seen and "\r" not in p and "\n" not in p:
            seen.add((p, mode))
            patterns.append((p, mode))
    for w in EXTRA_WORDS:
        add(w, "i")
        add(w, "f")
    add("ａｂｃ", "F")
    add("abc", "F")
    add("ABC", "c")
    add("ガギグ", "c")
    add("absent", "c")
    while len(patterns) < 110:
        line = rng.choice([l for l in lines if len(l) >= 2])
        a = rng.randrange(len(line))
        p = line[a:a + rng.randint(1, 6)].strip()
        add(p, rng.choice("ciifF"))

    with open(os.path.join(out, "text.txt"), "wb") as f:
        f.write(text.encode("cp932"))
    # Byte offset of every character start.
    offsets = [0]
    for ch in text:
        offsets.append(offsets[-1] + len(ch.encode("cp932")))
    text_units = {}
    for fuzzy in (False, True):
        for case in (False, True):
            text_units[fuzzy, case] = [units(text[j:j + 2], fuzzy, case)[0] for j in range(len(text))]
    refs = []
    for p, mode in patterns:
        fuzzy = mode in "fF"
        case = mode in "cF"
        refs.append("#P %s\t%s" % (mode, p))
        for offset, length in matches(text, offsets, text_units[fuzzy, case], p, fuzzy, case):
            refs.append("M %d %d" % (offset, length))
        refs.append("E")
    with open(os.path.join(out, "refs.txt"), "wb") as f:
        f.write("".join(r + "\n" for r in refs).encode("cp932"))


if __name__ == "__main__":
    main()
