// Letters a face lacks in Unicode drawn from another font of the server's
// in Unicode, the one nearest the face in size that has them.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace views {

// Whether a font draws the letter of code point `code` as itself (not as
// its default character): a letter of its range with metrics of its own.
bool fontHasLetter(const XFontStruct *font, unsigned code);

// A run of a text in one font: the face (font null) or a fill-in.
struct LetterRun {
    std::string text;
    XFontStruct *font = nullptr;
    int index = -1;   // the fill-in's number for the run, -1 for the face
};

// A UTF-8 text cut into runs: the letters `face` (a font of ISO 10646)
// has, or that no font of the server has, in the face; each other letter
// in the font of ISO 10646 nearest the face's pixel size that has it. The
// fill-ins are loaded once for the run and take the face's ascent and
// descent, so a line keeps the face's height and baseline. A text that is
// no UTF-8 comes back as one run in the face.
std::vector<LetterRun> lettersByFont(Display *d, XFontStruct *face, const std::string &text);

}  // namespace views
