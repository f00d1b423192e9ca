#!/usr/bin/env python3
"""Writes resource/intro.vrf, the navigator's splash-box pictures: the logo
"KstrnLogo" (a blue tile with a white R), the product title "KstrnTitle" and
the copyright line "KstrnCopyrightInfo", drawn in the 3x5 letter font of the
tool-bar archives, scaled up. Run from the source root."""

import importlib.util
import os

_where = importlib.util.spec_from_file_location(
    "toolbar_archives", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-toolbar-archives.py"))
_toolbar = importlib.util.module_from_spec(_where)
_where.loader.exec_module(_toolbar)
FONT = dict(_toolbar.FONT)
FONT[' '] = ["...", "...", "...", "...", "..."]

BLUE, WHITE, GREY = "#1F3F9F", "#FFFFFF", "#BEBEBE"


def text_picture(name, text, scale, ink, paper, pad=0):
    cols = 4 * len(text) - 1
    w, h = cols * scale + 2 * pad, 5 * scale + 2 * pad
    grid = [["p"] * w for _ in range(h)]
    for i, c in enumerate(text):
        for gy, row in enumerate(FONT[c]):
            for gx, bit in enumerate(row):
                if bit != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        grid[pad + gy * scale + dy][pad + (4 * i + gx) * scale + dx] = "i"
    return xpm(name, grid, {"p": paper, "i": ink})


def xpm(name, grid, colours):
    rows = ["%d %d %d 1" % (len(grid[0]), len(grid), len(colours))]
    rows += ["%s c %s" % (k, v) for k, v in colours.items()]
    rows += ["".join(r) for r in grid]
    return (["bitmap " + name, "static char *%s[] = {" % name] + ['"%s",' % r for r in rows[:-1]]
            + ['"%s"' % rows[-1], "};", "end"])


def main():
    out = ["# The splash box's pictures (made by scripts/make-intro-archive.py).", ""]
    out += text_picture("KstrnLogo", "R", 8, WHITE, BLUE, pad=12)
    out.append("")
    out += text_picture("KstrnTitle", "RUDUVOZ", 5, BLUE, GREY)
    out.append("")
    out += text_picture("KstrnCopyrightInfo", "CELVANE PROJECT", 2, BLUE, GREY)
    out.append("")
    with open("resource/intro.vrf", "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
