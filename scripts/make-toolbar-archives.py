#!/usr/bin/env python3
"""Writes the tool-bar picture archives resource/u30bttn.vrf (colour) and
resource/u30bwbtn.vrf (one bit per pixel): one bitmap entry per button name
with two pictures (the button's up and pressed looks) and the delay dialog.
Each picture is a framed tile with the button's initials in a 3x5 font, so a
picture tells its button on the screen. Run from the source root."""

import hashlib

FONT = {
    'A': ["###", "#.#", "###", "#.#", "#.#"], 'B': ["##.", "#.#", "##.", "#.#", "##."],
    'C': ["###", "#..", "#..", "#..", "###"], 'D': ["##.", "#.#", "#.#", "#.#", "##."],
    'E': ["###", "#..", "##.", "#..", "###"], 'F': ["###", "#..", "##.", "#..", "#.."],
    'G': ["###", "#..", "#.#", "#.#", "###"], 'H': ["#.#", "#.#", "###", "#.#", "#.#"],
    'I': ["###", ".#.", ".#.", ".#.", "###"], 'J': ["..#", "..#", "..#", "#.#", "###"],
    'K': ["#.#", "#.#", "##.", "#.#", "#.#"], 'L': ["#..", "#..", "#..", "#..", "###"],
    'M': ["#.#", "###", "###", "#.#", "#.#"], 'N': ["##.", "#.#", "#.#", "#.#", "#.#"],
    'O': ["###", "#.#", "#.#", "#.#", "###"], 'P': ["###", "#.#", "###", "#..", "#.."],
    'Q': ["###", "#.#", "#.#", "###", "..#"], 'R': ["##.", "#.#", "##.", "#.#", "#.#"],
    'S': ["###", "#..", "###", "..#", "###"], 'T': ["###", ".#.", ".#.", ".#.", ".#."],
    'U': ["#.#", "#.#", "#.#", "#.#", "###"], 'V': ["#.#", "#.#", "#.#", "#.#", ".#."],
    'W': ["#.#", "#.#", "###", "###", "#.#"], 'X': ["#.#", "#.#", ".#.", "#.#", "#.#"],
    'Y': ["#.#", "#.#", ".#.", ".#.", ".#."], 'Z': ["###", "..#", ".#.", "#..", "###"],
}

MAIN_NAVIGATOR = ["NewProjectBtn", "OpenProjectBtn", "CloseProjectBtn", "EditProjectBtn", "MakeBtn", "EditBtn",
                  "PrefsBtn", "ClassListBtn", "ClassViewBtn", "FuncBtn", "FuncTreeBtn", "ModuleListBtn", "FilesBtn"]
MAIN_VISUALISER = ["LoadBtn", "UnloadBtn", "PauseBtn", "RunBtn", "MStepBtn", "StopBtn", "RefBtn", "CreationBtn",
                   "ObjectBtn", "ClassViewBtn", "ClusterViewBtn", "StackBtn", "MessageBtn", "SourceBtn",
                   "ModuleListBtn", "ActivitySetBtn", "DynamicFBtn", "ClassListBtn", "ClusterListBtn",
                   "FullStackBtn", "FuncBtn", "PrefsBtn", "RangeBtn", "RibbonBtn", "StatusBarBtn", "RSLedBtn"]
WINDOWS = ["SVStepBtn", "SVRunInBtn", "SVRunOutBtn", "SVRmBpsBtn", "SVUpStackBtn", "SVDnStackBtn", "SVCurrPosnBtn",
           "EXVExAllBtn", "EXVInAllBtn", "EXVExSelBtn", "EXVInSelBtn", "DLLVAddDLLs", "OKVOkBtn", "OKVCancelBtn",
           "EXVREBtn", "FilesBtn", "EditBtn", "SubFilesBtn", "SubFuncBtn", "SymbEnumBtn", "SymbConstBtn",
           "SymbMacroBtn", "SubDataBtn", "XRefClassViewBtn", "XRefFileListBtn", "PrefsBtn", "LimitedClassViewBtn",
           "XRefFuncTreeBtn", "DFVNewBtn", "DFVOpenBtn", "DFVDirBtn", "DLLVAddsDLLs", "DLLVDelDLLs", "DLLVMovDLLs",
           "IncPthVAdd", "IncPthVAdds", "IncPthVDel", "IncPthVMov", "ShowCallsBtn", "HideCallsBtn",
           "ShowCallersBtn", "HideCallersBtn", "ShowParamsBtn", "ClearAllCallBtn", "AddFuncCallBtn",
           "LimitedCallTreeBtn"]
# The three small buttons beside the slider and the ribbon switcher's
# arrows are narrow strips.
SMALL = {"RangeBtn": (16, 6), "RibbonBtn": (16, 6), "StatusBarBtn": (16, 6),
         "RibbonUpBtn": (10, 4), "RibbonDnBtn": (10, 4)}


def names():
    seen, out = set(), []
    for n in MAIN_NAVIGATOR + MAIN_VISUALISER + WINDOWS + ["RibbonUpBtn", "RibbonDnBtn"]:
        if n not in seen:
            seen.add(n)
            out.append(n)
    return out


def colour(name):
    """The tile colour of a button: its own, the same in every run."""
    h = hashlib.sha1(name.encode()).digest()
    return "#%02X%02X%02X" % (64 + h[0] % 160, 64 + h[1] % 160, 64 + h[2] % 160)


def initials(name):
    caps = [c for c in name.replace("Btn", "") if c.isupper()]
    return "".join(caps[:3]) or name[:1].upper()


def picture(name, w, h, pressed, mono):
    grid = [["t"] * w for _ in range(h)]
    for x in range(w):
        grid[0][x] = grid[h - 1][x] = "f"
    for y in range(h):
        grid[y][0] = grid[y][w - 1] = "f"
    text = initials(name) if (w, h) == (24, 22) else ""
    x0 = (w - (4 * len(text) - 1)) // 2
    for i, c in enumerate(text):
        glyph = FONT.get(c)
        for gy, row in enumerate(glyph or []):
            for gx, bit in enumerate(row):
                if bit == "#":
                    grid[8 + gy][x0 + 4 * i + gx] = "g"
    if mono:
        tile, frame, glyph = ("#000000", "#FFFFFF", "#FFFFFF") if pressed else ("#FFFFFF", "#000000", "#000000")
    else:
        tile, frame, glyph = (("#000000", "#FFFFFF", colour(name)) if pressed
                              else (colour(name), "#000000", "#FFFFFF"))
    rows = ["%d %d 3 1" % (w, h), "t c %s" % tile, "f c %s" % frame, "g c %s" % glyph]
    rows += ["".join(r) for r in grid]
    var = name + ("_in" if pressed else "")
    body = ["static char *%s[] = {" % var] + ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], "};"]
    return body


DIALOG = """dialog DelayDialog 0 0 260 170 "Delay"
  control VTextBox DelayText 10 12 100 24 text "Delay"
  control VEditLine DelayLine 120 10 120 28 style Border
  control VTextBox minDelayText 10 50 100 24 text "Minimum"
  control VEditLine minDelayLine 120 48 120 28 style Border
  control VTextBox maxDelayText 10 88 100 24 text "Maximum"
  control VEditLine maxDelayLine 120 86 120 28 style Border
  control VButton OKButton 20 126 100 30 call ok text "OK"
  control VButton CancelButton 140 126 100 30 call cancel text "Cancel"
end
"""


def write(path, mono):
    out = ["# Tool-bar pictures and the delay dialog (made by scripts/make-toolbar-archives.py;",
           "# docs/design/toolbar-archives.md describes the entries).", ""]
    for n in names():
        w, h = SMALL.get(n, (24, 22))
        out.append("bitmap %s" % n)
        out += picture(n, w, h, False, mono)
        out += picture(n, w, h, True, mono)
        out.append("end")
    out.append("")
    out.append(DIALOG)
    with open(path, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    write("resource/u30bttn.vrf", False)
    write("resource/u30bwbtn.vrf", True)
