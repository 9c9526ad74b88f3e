#!/usr/bin/env python3
"""The Latin letters that code page 437 has no byte for, each with the plain base letter it is
stored and shown as, from Unicode's decompositions (Python's unicodedata).

    tools/cp437_base_letters.py > platform/charset/cp437_base_letters.inc   the table cp437.cpp includes
    tools/cp437_base_letters.py --expected FILE   every code point from U+0080 to U+017F with the
                                                  byte cp437_from_unicode is to give (the test's)

The letters are those of Latin-1 (U+00C0 to U+00FF) and Latin Extended-A (U+0100 to U+017F).
A letter's base letter is the one ASCII letter its compatibility decomposition holds besides
marks (ŉ is n); a letter without a decomposition takes the one its name gives (Ł, LATIN
CAPITAL LETTER L WITH STROKE, is L; ı, LATIN SMALL LETTER DOTLESS I, is i). A ligature
(Œ, Ĳ) or a letter of its own (Ð, Þ, Ŋ, ĸ) has none and stays without a byte.
"""
import re
import sys
import unicodedata

FIRST, LAST = 0x00C0, 0x017F
NAMED_BASE = re.compile(r"LATIN (CAPITAL|SMALL) LETTER (?:DOTLESS )?([A-Z])(?: WITH .+)?")
# Letters proper: a modifier letter (the apostrophe of ŉ) is a mark here.
LETTER_CATEGORIES = {"Lu", "Ll", "Lt", "Lo"}


def cp437_byte(ch):
    """The byte code page 437 has for ch, or None."""
    try:
        return ch.encode("cp437")[0]
    except UnicodeEncodeError:
        return None


def base_letter(ch):
    """The plain ASCII letter ch is written with, or None."""
    letters = [c for c in unicodedata.normalize("NFKD", ch) if unicodedata.category(c) in LETTER_CATEGORIES]
    if len(letters) == 1 and letters[0].isascii():
        return letters[0]
    if len(letters) > 1:
        named = None
    else:
        named = NAMED_BASE.fullmatch(unicodedata.name(ch, ""))
    if named is None:
        return None
    return named.group(2) if named.group(1) == "CAPITAL" else named.group(2).lower()


def base_letters():
    """(code point, base letter) of each letter without a byte that has a base letter."""
    table = []
    for code in range(FIRST, LAST + 1):
        ch = chr(code)
        if not unicodedata.category(ch).startswith("L") or cp437_byte(ch) is not None:
            continue
        base = base_letter(ch)
        if base is not None:
            table.append((code, base))
    return table


def write_table(out):
    out.write("// The Latin letters without a code page 437 byte and the base letter each is typed as,\n"
              "// sorted. Written by tools/cp437_base_letters.py from Unicode's decompositions.\n")
    for code, base in base_letters():
        out.write("{U'\\u%04X', '%s'},  // %s\n" % (code, base, unicodedata.name(chr(code))))


def write_expected(out):
    bases = dict(base_letters())
    for code in range(0x80, LAST + 1):
        ch = chr(code)
        byte = cp437_byte(ch)
        if byte is None and code in bases:
            byte = ord(bases[code])
        out.write("%04X %s\n" % (code, "-" if byte is None else "%02X" % byte))


def main(argv):
    if len(argv) == 3 and argv[1] == "--expected":
        with open(argv[2], "w", encoding="ascii") as out:
            write_expected(out)
    elif len(argv) == 1:
        write_table(sys.stdout)
    else:
        sys.stderr.write("usage: cp437_base_letters.py [--expected FILE]\n")
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
