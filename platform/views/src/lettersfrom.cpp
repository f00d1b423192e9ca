#include "lettersfrom.h"
#include "views/vdraw.h"

#include <X11/Xutil.h>
#include <xmtext/xmtext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace views {

bool fontHasLetter(const XFontStruct *f, unsigned code)
{
    if (!f || code > 0xffff)
        return false;
    unsigned byte1 = code >> 8, byte2 = code & 0xff;
    unsigned first = f->min_char_or_byte2, last = f->max_char_or_byte2, index;
    if (f->min_byte1 == 0 && f->max_byte1 == 0) {
        // one row: the code is the column
        if (code < first || code > last)
            return false;
        index = code - first;
    } else {
        if (byte1 < f->min_byte1 || byte1 > f->max_byte1 || byte2 < first || byte2 > last)
            return false;
        index = (byte1 - f->min_byte1) * (last - first + 1) + (byte2 - first);
    }
    if (!f->per_char)
        return true;
    const XCharStruct &c = f->per_char[index];
    return c.width != 0 || c.lbearing != 0 || c.rbearing != 0 || c.ascent != 0 || c.descent != 0;
}

namespace {

// A letter of a font as the server draws it: its ink, row by row.
std::vector<unsigned long> inkOf(Display *d, XFontStruct *f, unsigned code)
{
    int w = f->max_bounds.rbearing - f->min_bounds.lbearing, h = f->max_bounds.ascent + f->max_bounds.descent;
    std::vector<unsigned long> out;
    if (w <= 0 || h <= 0 || w > 512 || h > 512)
        return out;
    Pixmap p = XCreatePixmap(d, DefaultRootWindow(d), unsigned(w), unsigned(h), 1);
    XGCValues v;
    v.font = f->fid, v.foreground = 0, v.background = 0;
    GC gc = XCreateGC(d, p, GCFont | GCForeground | GCBackground, &v);
    XFillRectangle(d, p, gc, 0, 0, unsigned(w), unsigned(h));
    XSetForeground(d, gc, 1);
    XChar2b c{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xff)};
    XDrawString16(d, p, gc, -f->min_bounds.lbearing, f->max_bounds.ascent, &c, 1);
    if (XImage *im = XGetImage(d, p, 0, 0, unsigned(w), unsigned(h), 1, XYPixmap)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(XGetPixel(im, x, y));
        XDestroyImage(im);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, p);
    return out;
}

// The next code point of a UTF-8 text from `at`, moved past it; false at
// a byte that starts none.
bool nextLetter(const std::string &t, size_t &at, unsigned &code, size_t &length)
{
    unsigned char c = static_cast<unsigned char>(t[at]);
    int more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    if (more < 0 || at + size_t(more) >= t.size())
        return false;
    code = more == 0 ? c : c & (0x3f >> more);
    for (int i = 1; i <= more; ++i) {
        unsigned char n = static_cast<unsigned char>(t[at + size_t(i)]);
        if ((n & 0xc0) != 0x80)
            return false;
        code = (code << 6) | (n & 0x3f);
    }
    length = size_t(more) + 1;
    return true;
}

// "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1": its fields.
std::vector<std::string> fieldsOf(const std::string &name)
{
    std::vector<std::string> out;
    VFont::parseXFontName(name.c_str(), &out);
    return out;
}

// The server's fonts of ISO 10646 of a fixed size, by nearness to a face:
// its pixel size first (one as large or larger before one smaller), then
// its weight and slant; each loaded when first asked for a letter.
struct FillIns {
    struct Candidate {
        std::string name;
        int order[4];
        bool tried = false;
        XFontStruct *font = nullptr;
    };
    std::vector<Candidate> fonts;
    std::map<unsigned, int> chosen;   // code point -> candidate, -1 none
};

FillIns &fillInsFor(Display *d, const XFontStruct *face)
{
    static std::map<const XFontStruct *, std::unique_ptr<FillIns>> made;
    auto &slot = made[face];
    if (slot)
        return *slot;
    slot = std::make_unique<FillIns>();
    std::string faceName = xmtext::fullFontName(d, const_cast<XFontStruct *>(face));
    std::vector<std::string> own = fieldsOf(faceName);
    int pixels = face->ascent + face->descent;
    std::string weight, slant;
    if (own.size() == 14) {
        pixels = atoi(own[6].c_str());
        weight = own[2], slant = own[3];
    }
    int count = 0;
    char **names = XListFonts(d, "-*-*-*-*-*-*-*-*-*-*-*-*-iso10646-1", 4000, &count);
    for (int i = 0; names && i < count; ++i) {
        std::vector<std::string> f = fieldsOf(names[i]);
        int size = f.size() == 14 ? atoi(f[6].c_str()) : 0;
        // scalable fonts (size 0) would be made at every size asked for
        if (size <= 0 || strcasecmp(names[i], faceName.c_str()) == 0)
            continue;
        FillIns::Candidate c;
        c.name = names[i];
        c.order[0] = std::abs(size - pixels);
        c.order[1] = size < pixels;
        c.order[2] = strcasecmp(f[2].c_str(), weight.c_str()) != 0;
        c.order[3] = strcasecmp(f[3].c_str(), slant.c_str()) != 0;
        slot->fonts.push_back(c);
    }
    if (names)
        XFreeFontNames(names);
    std::stable_sort(slot->fonts.begin(), slot->fonts.end(), [](const FillIns::Candidate &a, const FillIns::Candidate &b) {
        return std::lexicographical_compare(a.order, a.order + 4, b.order, b.order + 4);
    });
    return *slot;
}

// A font whose letters all measure alike tells no missing one by its
// metrics: the server draws a missing letter as the font's default
// character (or as nothing), so a letter drawn as that is not the font's.
bool drawsItself(Display *d, XFontStruct *f, unsigned code)
{
    std::vector<unsigned long> ink = inkOf(d, f, code);
    if (std::none_of(ink.begin(), ink.end(), [](unsigned long p) { return p != 0; }))
        return false;
    return code == f->default_char || ink != inkOf(d, f, f->default_char);
}

// The fill-in for a letter: its candidate's number, -1 when none has it.
int fillInFor(Display *d, const XFontStruct *face, FillIns &in, unsigned code)
{
    auto it = in.chosen.find(code);
    if (it != in.chosen.end())
        return it->second;
    int found = -1;
    for (size_t i = 0; i < in.fonts.size() && found < 0; ++i) {
        FillIns::Candidate &c = in.fonts[i];
        if (!c.tried) {
            c.tried = true;
            c.font = XLoadQueryFont(d, c.name.c_str());
            if (c.font) {
                // the face's line: a taller fill-in neither makes every
                // line of a list taller nor moves the baseline
                c.font->ascent = face->ascent, c.font->descent = face->descent;
                c.font->max_bounds.ascent = std::min(c.font->max_bounds.ascent, face->max_bounds.ascent);
                c.font->max_bounds.descent = std::min(c.font->max_bounds.descent, face->max_bounds.descent);
            }
        }
        if (fontHasLetter(c.font, code) && (c.font->per_char || drawsItself(d, c.font, code)))
            found = int(i);
    }
    return in.chosen[code] = found;
}

}  // namespace

std::vector<LetterRun> lettersByFont(Display *d, XFontStruct *face, const std::string &text)
{
    std::vector<LetterRun> runs;
    auto add = [&](const std::string &letter, XFontStruct *font, int index) {
        if (runs.empty() || runs.back().index != index)
            runs.push_back({std::string(), font, index});
        runs.back().text += letter;
    };
    if (!d || !face) {
        runs.push_back({text, nullptr, -1});
        return runs;
    }
    FillIns *in = nullptr;
    for (size_t at = 0; at < text.size();) {
        unsigned code = 0;
        size_t length = 0;
        if (!nextLetter(text, at, code, length)) {
            runs.assign(1, {text, nullptr, -1});
            return runs;
        }
        std::string letter = text.substr(at, length);
        at += length;
        if (code < 0x80 || fontHasLetter(face, code)) {
            add(letter, nullptr, -1);
            continue;
        }
        if (!in)
            in = &fillInsFor(d, face);
        int i = fillInFor(d, face, *in, code);
        add(letter, i < 0 ? nullptr : in->fonts[size_t(i)].font, i);
    }
    return runs;
}

}  // namespace views
