#!/usr/bin/env python3
"""Reference results for the regular-expression engine, made by the host's `grep -E`.

Usage: grep-refs.py OUTDIR

Writes into OUTDIR, all in Shift-JIS with LF line ends:
  ascii.txt  the ASCII corpus (searched with LC_ALL=C)
  ja.txt     the Japanese corpus (searched in ja_JP.UTF-8 on its UTF-8 form)
  refs.txt   per pattern: "#P <corpus> <with -o>" TAB pattern, then "L" and the numbers of the
             matching lines (grep -n), then for patterns without "^" one "O <line>" TAB match
             per non-empty match (grep -o), then "E".

Only what both engines read alike is used: literals, ".", classes and negated classes of
characters and ranges (ASCII, hiragana, katakana, full-width digits and letters, whose
Shift-JIS order is their Unicode order), "*", "+", "?", "|", groups, "^" first, "$" last and
a backslash before a metacharacter outside brackets. Left out: escapes such as \\t or \\x and
backslashes inside brackets (ERE has none or reads them otherwise), "^" and "$" elsewhere
(anchors in ERE, characters here), "{" (an interval in ERE), POSIX bracket expressions,
"]" first in a class, empty patterns, alternatives and groups (undefined in ERE), two
postfix operators in a row (an error here), kanji ranges (JIS order is not Unicode order),
CR and NUL in texts (the dot and negated classes here never take them), the CR LF separator
and the dictionaries (grep has no counterpart).
"""
import os
import random
import subprocess
import sys

JA_LOCALE = "ja_JP.UTF-8"


def fail(msg):
    sys.stderr.write("grep-refs: " + msg + "\n")
    sys.exit(1)


def iconv(data, src, dst):
    r = subprocess.run(["iconv", "-f", src, "-t", dst], input=data, capture_output=True)
    if r.returncode != 0:
        fail("iconv %s -> %s failed: %s" % (src, dst, r.stderr.decode(errors="replace")))
    return r.stdout


def check_locale():
    # Without the locale grep quietly works byte by byte and every reference is wrong.
    env = dict(os.environ, LC_ALL=JA_LOCALE)
    r = subprocess.run(["grep", "-c", "-E", "^.$"], input="あ\n".encode(), env=env, capture_output=True)
    if r.stdout.strip() != b"1":
        fail("locale %s is missing (grep reads bytes); run scripts/setup" % JA_LOCALE)


ASCII_CHARS = "abcdxyz0129 .*+?()[]|\\^$-"
ASCII_LITERALS = "abcdxyz019 -"
ASCII_RANGES = [("a", "c"), ("b", "z"), ("0", "9"), ("x", "z"), ("a", "z"), ("1", "2")]

JA_CHARS = "あいうかがんアイカガンー東京駅会社０１９ＡＢＺａｂｚabz1 。「」ぁァ"
JA_LITERALS = "あいうかがんアイカガンー東京駅会社０１ＡＢａｂab1"
JA_RANGES = [("ぁ", "ん"), ("あ", "か"), ("ァ", "ン"), ("ア", "ガ"), ("０", "９"), ("Ａ", "Ｚ"),
             ("ａ", "ｚ"), ("a", "z"), ("ぃ", "お"), ("イ", "ヶ")]
META = ".*+?()[|\\^$"


def corpus(rng, chars, count):
    lines = ["", "a", "あ"] if chars is JA_CHARS else ["", "a", "ab"]
    while len(lines) < count:
        n = rng.choice([0, 1, 2, 3, 5, 8, 12, 20, 30])
        lines.append("".join(rng.choice(chars) for _ in range(n)))
    return lines


def gen_pattern(rng, literals, ranges, depth=0):
    def cls():
        members = []
        for _ in range(rng.randint(1, 3)):
            if rng.random() < 0.5:
                lo, hi = rng.choice(ranges)
                members.append(lo + "-" + hi)
            else:
                members.append(rng.choice(literals.replace("-", "").replace(" ", "")))
        return "[" + ("^" if rng.random() < 0.3 else "") + "".join(members) + "]"

    def atom():
        r = rng.random()
        if r < 0.45:
            return rng.choice(literals)
        if r < 0.55:
            return "."
        if r < 0.75:
            return cls()
        if r < 0.85 and depth < 2:
            return "(" + gen_pattern(rng, literals, ranges, depth + 1) + ")"
        if r < 0.92:
            return "\\" + rng.choice(META)
        return rng.choice(literals)

    def factor():
        return atom() + rng.choice(["", "", "", "*", "+", "?"])

    def seq():
        return "".join(factor() for _ in range(rng.randint(1, 3)))

    alts = [seq() for _ in range(rng.choice([1, 1, 1, 2, 3]))]
    return "|".join(alts)


HAND_ASCII = [
    "a", "ab", "abc", "b+", "a*", "x?y", "a|b", "ab|cd", "(ab)+", "(a|b)*c", "a.c", ".", "..",
    "[abc]", "[a-c]+", "[^a-c]", "[^ ]+", "[0-9]+", "a[^0-9]b", "^a", "^$", "a$", "^ab$",
    "^(a|b)", "(a|ab)(c|bcd)", "\\.", "\\*", "\\(", "\\)", "\\[", "\\|", "\\\\", "\\^", "\\$",
    "\\?", "\\+", "a\\.b", "[.]", "[*+?]", "x*y*z*", "(a*)*b", "(a|aa)*b", "a+b+", "d|^c",
    "z$|^x", "[a-z]+ [0-9]", "-", "[a-]", " ",
]
HAND_JA = [
    "あ", "東京", "東京駅", "[ぁ-ん]+", "[ァ-ヶー]+", "[０-９]+", "[Ａ-Ｚａ-ｚ]+", "ア|イ",
    "(あ|い)+う", "東.*駅", "「[^」]*」", "^あ", "ん$", "ー", "ガ+", "[^あ-ん]", ".", "..",
    "が?か", "(会社|駅)", "[ぁ-んァ-ヶ]+", "ａ|a", "Ａ*Ｂ", "１９", "[^ア-ン]+", "。",
    "^[ぁ-ん]+$", "\\.", "[^a-zａ-ｚ]+",
]


def main():
    if len(sys.argv) != 2:
        fail("usage: grep-refs.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    check_locale()
    rng = random.Random(20261212)

    sets = [
        ("A", "C", corpus(rng, ASCII_CHARS, 200), HAND_ASCII, ASCII_LITERALS, ASCII_RANGES),
        ("J", JA_LOCALE, corpus(rng, JA_CHARS, 200), HAND_JA, JA_LITERALS, JA_RANGES),
    ]
    refs = []
    for name, locale, lines, hand, literals, ranges in sets:
        text = "".join(line + "\n" for line in lines)
        sjis = iconv(text.encode("utf-8"), "UTF-8", "CP932")
        file = os.path.join(out, "ascii.txt" if name == "A" else "ja.txt")
        with open(file, "wb") as f:
            f.write(sjis)
        # grep reads the UTF-8 form made back from the Shift-JIS bytes.
        utf8_file = file + ".utf8"
        with open(utf8_file, "wb") as f:
            f.write(iconv(sjis, "CP932", "UTF-8"))
        env = dict(os.environ, LC_ALL=locale)
        patterns = list(hand)
        seen = set(patterns)
        while len(patterns) < len(hand) + 150:
            p = gen_pattern(rng, literals, ranges)
            r = rng.random()
            if r < 0.1:
                p = "^" + p
            elif r < 0.2:
                p = p + "$"
            if p not in seen:
                seen.add(p)
                patterns.append(p)
        for p in patterns:
            with_o = "^" not in p.replace("\\^", "").replace("[^", "")
            numbers = []
            r = subprocess.run(["grep", "-n", "-E", "-e", p, utf8_file], env=env, capture_output=True)
            if r.returncode not in (0, 1):
                fail("grep -n %r failed: %s" % (p, r.stderr.decode(errors="replace")))
            for line in r.stdout.decode("utf-8").split("\n"):
                if line:
                    numbers.append(line.split(":", 1)[0])
            refs.append("#P %s %d\t%s" % (name, int(with_o), p))
            refs.append("L " + " ".join(numbers))
            if with_o:
                r = subprocess.run(["grep", "-n", "-o", "-E", "-e", p, utf8_file], env=env, capture_output=True)
                if r.returncode not in (0, 1):
                    fail("grep -o %r failed: %s" % (p, r.stderr.decode(errors="replace")))
                for line in r.stdout.decode("utf-8").split("\n"):
                    if line:
                        n, m = line.split(":", 1)
                        refs.append("O %s\t%s" % (n, m))
            refs.append("E")
        os.remove(utf8_file)
    data = "".join(line + "\n" for line in refs).encode("utf-8")
    with open(os.path.join(out, "refs.txt"), "wb") as f:
        f.write(iconv(data, "UTF-8", "CP932"))


if __name__ == "__main__":
    main()
