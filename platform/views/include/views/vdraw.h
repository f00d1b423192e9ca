// Colours and fonts. Each distinct colour cell, font set and font-name
// listing is asked of the X server once per display for the whole run: the
// three caches below keep them until the program ends.
#pragma once

#include "views/vobject.h"
#include "views/vstring.h"

#include <X11/Xlib.h>
#include <string>
#include <vector>

// Switched on by "-font_debug": the font operations trace on standard output.
extern int font_debug;

struct CacheColorEntry {
    unsigned short red, green, blue;
    XColor xcolor;
    Colormap colormap;
    Display *display;
};

class CacheColor {
public:
    ~CacheColor();
    XColor *GetColor(unsigned short r, unsigned short g, unsigned short b, Display *d, Colormap cm);
    void AddColor(unsigned short r, unsigned short g, unsigned short b, XColor *x, Display *d, Colormap cm);
    unsigned count = 0;

private:
    std::vector<CacheColorEntry *> entries_;
};

struct CacheFontSetEntry {
    char *name;
    XFontSet fontSet;
    Display *display;
};

class CacheFontSets {
public:
    ~CacheFontSets();
    XFontSet GetFontSet(const char *name, Display *d);
    void AddFontSet(const char *name, XFontSet set, Display *d);
    unsigned count = 0;

private:
    std::vector<CacheFontSetEntry *> entries_;
};

struct CacheFontListEntry {
    char *name;
    char **fontNames;
    int fontCount;
    Display *display;
};

class CacheFontList {
public:
    ~CacheFontList();
    char **GetFontList(const char *name, Display *d, int *count);
    void AddFontList(const char *name, char **names, Display *d, int fontCount);
    unsigned count = 0;

private:
    std::vector<CacheFontListEntry *> entries_;
};

extern CacheColor SavedColors;
extern CacheFontSets SavedSets;
extern CacheFontList SavedList;

namespace views {
// Requests made of the X server by the kit's colours and fonts, and frees.
struct XRequests {
    int allocColor = 0, queryColor = 0, createFontSet = 0, listFonts = 0;
    int freeColors = 0, freeFontSet = 0, freeFontNames = 0;
};
XRequests &xRequests();
}  // namespace views

// A colour of 0-255 components, or of an existing pixel.
class VColor : public VObject {
    V_DECLARE_CLASS(VColor)
public:
    VColor() = default;
    VColor(int r, int g, int b) : red_(r), green_(g), blue_(b) {}
    static VColor fromPixel(unsigned long pixel);
    // The kit's numbered colours: 0 black, 1 dark blue, 2 dark green,
    // 3 dark cyan, 4 dark red, 5 dark magenta, 6 olive, 7 grey (192),
    // 8 dark grey (127), 9 light grey (224), 10 blue, 11 green, 12 cyan,
    // 13 red, 14 magenta, 15 yellow, 16 white. Black for other numbers.
    static VColor predefined(int n);
    // Gets the shared cell (through the cache); false when not realised.
    bool realize();
    unsigned long pixel() const { return pixel_; }
    int red() const { return red_; }
    int green() const { return green_; }
    int blue() const { return blue_; }
    bool realized() const { return realized_; }

private:
    int red_ = 0, green_ = 0, blue_ = 0;
    unsigned long pixel_ = 0;
    bool fromPixel_ = false;
    bool realized_ = false;
};

// A font chosen by face, size (points), bold and italic.
class VFont : public VObject {
    V_DECLARE_CLASS(VFont)
public:
    VFont() = default;
    VFont(const char *face, int size, bool bold = false, bool italic = false, int flag1 = 0, int flag2 = 0,
          int pixelsEqualPoints = 0);
    ~VFont() override;
    // Chooses and loads the font (once); false when nothing could be loaded.
    bool load();
    const char *face() const { return face_.gets(); }
    int size() const { return size_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    // The X name loaded, or empty.
    const char *loadedName() const { return loaded_.gets(); }
    XFontStruct *fontStruct() { return load() ? font_ : nullptr; }
    // The font set of the loaded name (through the cache), or null.
    XFontSet fontSet();
    int width(const char *text);
    // A new size in points: the font is chosen again on next use.
    void setPointSize(int size);
    // Measures in the font's set: the logical box of the first n bytes of
    // text (n < 0: all), the tallest logical and ink boxes of the font, the
    // line height (the tallest logical box) and the average character
    // width. Zero when nothing could be loaded.
    void textExtents(const char *text, int n, int *width, int *height, bool ink = false);
    void maxExtents(int *logicalW, int *logicalH, int *inkW, int *inkH);
    int height();
    int averageWidth();
    // The same measures in any font set (null: all zero). The tallest boxes
    // are those of the fonts the set's name asked for, not of the fonts a
    // locale's other charsets were filled with; the ascent is how far the
    // same fonts' lines reach above their baseline.
    static void setExtents(XFontSet set, const char *text, int n, int *width, int *height, bool ink);
    static void setMaxExtents(XFontSet set, int *logicalW, int *logicalH, int *inkW, int *inkH);
    static int setAscent(XFontSet set);

    // A font set by name, through the cache; a set lacking charsets is freed
    // and retried with a loosened name.
    static XFontSet createFontSet(Display *d, const char *name);
    // Splits an X font name into its 14 fields; false when it has not 14.
    static bool parseXFontName(const char *name, std::vector<std::string> *fields);
    // The X family of a kit face ("Helv" is helvetica...).
    static const char *xFamily(const char *face);

    bool _loadFont(const char *name);
    bool _loadCurrentFont();

private:
    bool choose(const char *family, int depth);
    VString face_;
    int size_ = 0;
    bool bold_ = false, italic_ = false;
    int pixelsEqual_ = 0;
    VString loaded_;
    XFontStruct *font_ = nullptr;
    XFontSet set_ = nullptr;
    bool tried_ = false;
};

extern VClass VColorCls, VFontCls;
