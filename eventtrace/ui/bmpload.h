// The timeline's state stipples and event icons are BMP files; this reads
// one into a bitmap for a drawing context, and turns one-bit pictures into
// true monochrome bitmaps, which take the context's text and background
// colours when copied.
#pragma once

#include "winapi/gdi.h"

// The bitmap of a BMP file of 1, 4 or 8 bits a pixel with its full colour
// table, uncompressed; null for anything else, for a file shorter than its
// headers claim, and for a missing file. width and height (when not null)
// receive the picture's size on success only.
HBITMAP LoadBitmapFromFile(const char *path, CBitmapDC *dc, int *width, int *height);
// A new monochrome bitmap with the picture of `bitmap` (null for null),
// read back at bitsPerPixel (0: the bitmap's own depth). A palette has no
// effect on this layer's true-colour bitmaps and is not used.
HBITMAP ColorDDBToMonoDDB(HBITMAP bitmap, unsigned long compression, unsigned short bitsPerPixel, HPALETTE palette);
