#!/usr/bin/env python3
"""Writes the intro screens game/MOSSGATE.ANS and game/MOSSGATE.ASC.

Both are CP437 with CR LF line ends and fit an 80 by 24 screen: no line is
wider than 79 columns, so no terminal wraps one. The ANSI screen clears the
screen first and ends with ESC[0m; the plain one is the same picture
without colour.

Usage: scripts/make_intro.py [output-directory]   (default: game/)
"""
import os
import random
import sys

ESC = "\x1b"
WIDTH = 78  # the box, columns 1 to 78
INNER = WIDTH - 2

# CP437 code points of the drawing characters.
H2, V2 = 205, 186  # double lines
TL, TR, BL, BR = 201, 187, 200, 188
TEE_L, TEE_R, H1 = 199, 182, 196  # a single-line divider joining the frame
BLOCK, SHADE = 219, 176
STARS = [(250, "1;30"), (249, "0;37"), (ord("*"), "1;37"), (ord("+"), "0;36")]

FONT = {
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "G": [" ####", "#    ", "#  ##", "#   #", " ### "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    " ": ["  ", "  ", "  ", "  ", "  "],
}

# Shades of the title, row by row: moss greens for MOSS, cyans for GATE.
MOSS_SHADES = ["1;32", "1;32", "1;32", "0;32", "0;32"]
GATE_SHADES = ["1;36", "1;36", "1;36", "0;36", "0;36"]

TEXT = [
    ("1;33", "Command a fleet.  Occupy sectors.  Build an empire."),
    ("0;37", ""),
    ("0;37", "Invest in production, buy fighters and cloaking devices,"),
    ("0;37", "forge alliances and send word to the other commanders."),
    ("0;37", "Hold every sector with every rival destroyed, and the galaxy is yours."),
    ("0;37", ""),
    ("1;36", "Press ? at the main menu for the full instructions."),
]


class Picture:
    """One screen line at a time, kept both with and without colour."""

    def __init__(self):
        self.ansi = []
        self.plain = []

    def line(self, pieces):
        """pieces: (sgr or None, text as code points) in order."""
        a, p = "", ""
        for sgr, text in pieces:
            if sgr:
                a += ESC + "[" + sgr + "m"
            a += text
            p += text
        width = len(p)
        assert width <= 79, (width, p)
        self.ansi.append(a)
        self.plain.append(p.rstrip(" "))


def ch(code):
    return chr(code)


def framed(pic, inner_pieces, frame="1;34"):
    width = sum(len(t) for _, t in inner_pieces)
    assert width == INNER, width
    pic.line([(frame, ch(V2))] + inner_pieces + [(frame, ch(V2))])


def starfield(rng, density=0.08):
    pieces = []
    for _ in range(INNER):
        if rng.random() < density:
            code, sgr = rng.choice(STARS)
            pieces.append((sgr, ch(code)))
        else:
            pieces.append((None, " "))
    return pieces


def centred(sgr, text):
    left = (INNER - len(text)) // 2
    right = INNER - len(text) - left
    return [(None, " " * left), (sgr, text), (None, " " * right)]


def title_rows():
    rows = []
    for r in range(5):
        pieces = []
        for word, shades in (("MOSS", MOSS_SHADES), ("GATE", GATE_SHADES)):
            for i, letter in enumerate(word):
                glyph = FONT[letter][r].replace("#", ch(BLOCK))
                pieces.append((shades[r], glyph))
                if i < len(word) - 1:
                    pieces.append((None, "  "))
            if word == "MOSS":
                pieces.append((None, "    "))
        width = sum(len(t) for _, t in pieces)
        left = (INNER - width) // 2
        pieces = [(None, " " * left)] + pieces + [(None, " " * (INNER - width - left))]
        rows.append(pieces)
    return rows


def build():
    rng = random.Random(1220)
    pic = Picture()
    pic.line([("0;1;34", ch(TL) + ch(H2) * INNER + ch(TR))])
    framed(pic, starfield(rng))
    framed(pic, starfield(rng))
    for pieces in title_rows():
        framed(pic, pieces)
    framed(pic, starfield(rng, 0.05))
    framed(pic, centred("0;33", "~ 608 sectors, 99 commanders, one galaxy ~"))
    framed(pic, starfield(rng, 0.05))
    pic.line([("1;34", ch(TEE_L) + ch(H1) * INNER + ch(TEE_R))])
    for sgr, text in TEXT:
        framed(pic, centred(sgr, text))
    framed(pic, starfield(rng, 0.05))
    pic.line([("1;34", ch(BL) + ch(H2) * INNER + ch(BR))])
    pic.line([(None, " " * 27), ("1;30", "MossGate 1.20  -  a BBS door")])
    assert len(pic.ansi) <= 23, len(pic.ansi)
    return pic


def encode(text):
    return bytes(ord(c) for c in text)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "game")
    pic = build()
    ansi = ESC + "[0m" + ESC + "[2J" + ESC + "[1;1H" + "\r\n".join(pic.ansi) + "\r\n" + ESC + "[0m"
    plain = "\r\n".join(pic.plain) + "\r\n"
    with open(os.path.join(out, "MOSSGATE.ANS"), "wb") as f:
        f.write(encode(ansi))
    with open(os.path.join(out, "MOSSGATE.ASC"), "wb") as f:
        f.write(encode(plain))


if __name__ == "__main__":
    main()
