#!/usr/bin/env python3
"""Writes the event-trace visualiser's pictures: the state stipples
(resource/bitmaps/Jevron/states/*.bmp, 8 x 8, repeated along a state's bar)
and the event icons (resource/bitmaps/Jevron/events/<event name>.bmp,
8 x 8, drawn standing on the executing bar). All are BMP files of one bit a
pixel with the colour table black, white: "#" is a black pixel, which the
timeline paints in the state's or the event class's colour, "." a white one,
which leaves what lies under it. Run from the source root."""

import os
import struct

STATES = {
    # executing: the whole bar
    "executing": ["########"] * 8,
    # locked: stripes two pixels wide, two apart
    "locked": ["##..##.."] * 8,
}

EVENTS = {
    # a task dispatched: a solid triangle pointing right
    "DISPATCH": ["#.......", "##......", "###.....", "####....", "####....", "###.....", "##......", "#......."],
    # dispatched after a pend: the triangle's outline
    "DISPATCH_PENDED": ["#.......", "##......", "#.#.....", "#..#....", "#..#....", "#.#.....", "##......", "#......."],
    # the processor goes idle: a ring
    "IDLE": ["..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."],
    # an interrupt level entered: an arrow up; left: an arrow down
    "intEnt": ["...##...", "..####..", ".######.", "########", "...##...", "...##...", "...##...", "...##..."],
    "INT_EXIT": ["...##...", "...##...", "...##...", "...##...", "########", ".######.", "..####..", "...##..."],
    "INT_EXIT_SWITCH": ["...##...", "...##...", "...##...", "########", ".######.", "..####..", "...##...", "########"],
    # the kernel locked and unlocked: a full and an empty box
    "LOCK": ["########"] * 8,
    "UNLOCK": ["########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"],
    # a task locks preemption, is suspended and resumed
    "taskLock": ["##......", "##......", "##......", "##......", "##......", "##......", "########", "########"],
    "taskSuspend": ["##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##.."],
    "taskSuspended": ["##..##..", "##..##..", "........", "##..##..", "##..##..", "........", "##..##..", "##..##.."],
    "taskResume": ["#.......", "##......", "###.....", "####....", "####....", "###.....", "##......", "#......."],
    # memory taken and given back: a plus and a minus
    "memAlloc": ["...##...", "...##...", "...##...", "########", "########", "...##...", "...##...", "...##..."],
    "memFree": ["........", "........", "........", "########", "########", "........", "........", "........"],
    # a mark: a diamond
    "MARK": ["...##...", "..####..", ".######.", "########", "########", ".######.", "..####..", "...##..."],
    # a user event: a flag
    "defaultUser": ["########", "#######.", "######..", "#######.", "########", "#.......", "#.......", "#......."],
}


def bmp(rows):
    """A one-bit BMP: file header, 40-byte information header, the colour
    table black and white, rows bottom first, each padded to four bytes."""
    height, width = len(rows), len(rows[0])
    stride = (width + 31) // 32 * 4
    pixels = b""
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c != "#":
                bits |= 1 << (stride * 8 - 1 - x)
        pixels += bits.to_bytes(stride, "big")
    table = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 3780, 3780, 2, 2)
    return header + info + table + pixels


def main():
    base = os.path.join("resource", "bitmaps", "Jevron")
    for folder, pictures in (("states", STATES), ("events", EVENTS)):
        os.makedirs(os.path.join(base, folder), exist_ok=True)
        for name, rows in pictures.items():
            assert all(len(r) == len(rows[0]) for r in rows), name
            with open(os.path.join(base, folder, name + ".bmp"), "wb") as f:
                f.write(bmp(rows))


if __name__ == "__main__":
    main()
