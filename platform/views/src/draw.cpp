/*
 * Turns colours and fonts asked for by value or face name into X server resources, keeping the
 * results in process-wide caches so that repeated requests avoid a server round trip. Colours go
 * through realize(), which looks in SavedColors before allocating. Fonts load lazily: measuring
 * calls reach fontSet(), which calls load(), which runs choose() to rank the server's listing and
 * open the best name, and createFontSet() then builds a set from that name. The caches own the
 * colour cells, font sets and name listings, while a VFont owns just its XFontStruct. Work that
 * reaches the server needs notifier.display() to be non-null and otherwise fails quietly with
 * false, null or zero sizes.
 */
#include "views/vdraw.h"
#include "views/vhooks.h"
#include "views/vnotifier.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Nonzero prints a trace of cache traffic, set creation and the ranking of font candidates to
// standard output.
int font_debug = 0;

V_DEFINE_CLASS(VColor, VObject)
V_DEFINE_CLASS(VFont, VObject)

namespace views {
// One tally shared by the whole process, built on first call. Code here bumps a counter beside the
// X call it stands for, so cache hits leave the numbers unchanged.
XRequests &xRequests()
{
    static XRequests r;
    return r;
}
}  // namespace views

// The result comes from new[], so the cache destructors must release it with delete[]. s must not
// be null.
static char *copyOf(const char *s)
{
    char *c = new char[strlen(s) + 1];
    strcpy(c, s);
    return c;
}

// The colour cache.

CacheColor::~CacheColor()
{
    // The frees go out on the display stored in the entry, so that connection must still be open
    // when the cache is destroyed.
    for (CacheColorEntry *e : entries_) {
        if (e->display) {
            XFreeColors(e->display, e->colormap, &e->xcolor.pixel, 1, 0);
            views::xRequests().freeColors++;
        }
        delete e;
    }
}

// Matches on the components as they were asked for, not as the server granted them. The colormap
// takes no part; realize() passes the default one of the display. The returned pointer refers into
// the entry, which the cache keeps until its own destruction.
XColor *CacheColor::GetColor(unsigned short r, unsigned short g, unsigned short b, Display *d, Colormap)
{
    for (CacheColorEntry *e : entries_)
        if (e->red == r && e->green == g && e->blue == b && e->display == d)
            return &e->xcolor;
    return nullptr;
}

// Copies *x, so the caller may pass a local. There is no check for duplicates: callers look up
// first, since a second entry for the same key would never be found.
void CacheColor::AddColor(unsigned short r, unsigned short g, unsigned short b, XColor *x, Display *d, Colormap cm)
{
    if (!x)
        return;
    entries_.push_back(new CacheColorEntry{r, g, b, *x, cm, d});
    count++;
}

// The font-set cache.

CacheFontSets::~CacheFontSets()
{
    for (CacheFontSetEntry *e : entries_) {
        if (e->fontSet && e->display) {
            XFreeFontSet(e->display, e->fontSet);
            views::xRequests().freeFontSet++;
        }
        if (e->name) {
            if (font_debug)
                printf("CacheFontSets: Free %s\n", e->name);
            delete[] e->name;
        }
        delete e;
    }
}

// Names compare byte for byte and case counts, so a loosened name such as "x,*" is a different key
// from "x". The set stays the property of the cache and must not be freed by the caller.
XFontSet CacheFontSets::GetFontSet(const char *name, Display *d)
{
    for (CacheFontSetEntry *e : entries_)
        if (e->display == d && strcmp(e->name, name) == 0) {
            if (font_debug)
                printf("CacheFontSets: Get %s\n", e->name);
            return e->fontSet;
        }
    return nullptr;
}

// Takes over the set but copies the name. A null set is dropped, so failures are not remembered
// here.
void CacheFontSets::AddFontSet(const char *name, XFontSet set, Display *d)
{
    if (!name || !set)
        return;
    entries_.push_back(new CacheFontSetEntry{copyOf(name), set, d});
    count++;
    if (font_debug)
        printf("CacheFontSets: Add %s\n", name);
}

// The font-name listing cache.

CacheFontList::~CacheFontList()
{
    for (CacheFontListEntry *e : entries_) {
        // XFreeFontNames needs no display argument; it releases the array and strings that
        // XListFonts returned.
        if (e->fontNames && e->display) {
            XFreeFontNames(e->fontNames);
            views::xRequests().freeFontNames++;
        }
        if (e->name) {
            if (font_debug)
                printf("CacheFontList: Free %s\n", e->name);
            delete[] e->name;
        }
        delete e;
    }
}

// On a miss *count is left as it was, so the caller must set it beforehand. The array belongs to
// the cache, and pointers to its strings stay valid as long as the cache does.
char **CacheFontList::GetFontList(const char *name, Display *d, int *count)
{
    for (CacheFontListEntry *e : entries_)
        if (e->display == d && strcmp(e->name, name) == 0) {
            if (font_debug)
                printf("CacheFontList: Get %s\n", e->name);
            *count = e->fontCount;
            return e->fontNames;
        }
    return nullptr;
}

// Takes over names. A null listing, which is what XListFonts gives when nothing matches, is not
// stored, so the same pattern goes to the server again next time.
void CacheFontList::AddFontList(const char *name, char **names, Display *d, int fontCount)
{
    if (!name || !names)
        return;
    entries_.push_back(new CacheFontListEntry{copyOf(name), names, fontCount, d});
    count++;
    if (font_debug)
        printf("CacheFontList: Add %s\n", name);
}

// The colour cache's tear-down frees cells, so it must outlive the kit's
// colours; the font unit's listing cache goes before its set cache.
CacheColor SavedColors;
// Objects in one source file are destroyed in reverse order of definition, so moving these lines
// changes the tear-down order.
CacheFontSets SavedSets;
CacheFontList SavedList;

// Colours.

VColor VColor::fromPixel(unsigned long pixel)
{
    VColor c;
    c.pixel_ = pixel;
    c.fromPixel_ = true;
    return c;
}

// Indexes run from 0 to 16, and anything outside falls back to 0, black. For example, 9 gives the
// grey 224, 224, 224 and 17 gives black.
VColor VColor::predefined(int n)
{
    static const unsigned char rgb[17][3] = {
        {0, 0, 0},       {0, 0, 127},     {0, 127, 0},   {0, 127, 127},   {127, 0, 0},     {127, 0, 127},
        {127, 127, 0},   {192, 192, 192}, {127, 127, 127}, {224, 224, 224}, {0, 0, 255},     {0, 255, 0},
        {0, 255, 255},   {255, 0, 0},     {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
    if (n < 0 || n > 16)
        n = 0;
    return VColor(rgb[n][0], rgb[n][1], rgb[n][2]);
}

// Settles both pixel_ and the 8-bit components. A colour made from a pixel is queried for its
// components; one made from components is allocated to get its pixel. The result tells whether a
// matching cell was obtained.
bool VColor::realize()
{
    Display *d = notifier.display();
    if (!d)
        return false;
    Colormap cm = DefaultColormap(d, DefaultScreen(d));
    if (fromPixel_) {
        XColor q{};
        q.pixel = pixel_;
        XQueryColor(d, cm, &q);
        views::xRequests().queryColor++;
        // X components have 16 bits and these have 8, so dividing by 256 keeps the high byte.
        red_ = q.red / 256, green_ = q.green / 256, blue_ = q.blue / 256;
        if (SavedColors.GetColor(red_, green_, blue_, d, cm))
            return realized_ = true;
        // Allocates the same shade so that the cache holds a cell for it. The server may answer
        // with another pixel number, and that one goes into the cache while pixel_ stays as given.
        XColor a = q;
        views::xRequests().allocColor++;
        if (!XAllocColor(d, cm, &a))
            return realized_ = false;
        SavedColors.AddColor(red_, green_, blue_, &a, d, cm);
        return realized_ = true;   // keeps its own pixel
    }
    // Takes the granted shade along with the pixel, so a hit ends in the same state as the first
    // allocation did.
    if (XColor *hit = SavedColors.GetColor(red_, green_, blue_, d, cm)) {
        pixel_ = hit->pixel;
        red_ = hit->red / 256, green_ = hit->green / 256, blue_ = hit->blue / 256;
        return realized_ = true;
    }
    XColor a{};
    // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 becomes 65535 and 127
    // becomes 32639, which divided by 256 is 127 again.
    a.red = red_ * 257, a.green = green_ * 257, a.blue = blue_ * 257;
    a.flags = DoRed | DoGreen | DoBlue;
    views::xRequests().allocColor++;
    // On failure the mean of the components picks white or black: 200, 100, 100 averages 133,
    // above 127, so white. The caller gets false, yet pixel_ can still be drawn with.
    if (!XAllocColor(d, cm, &a)) {
        // The nearest colour the map has; not cached.
        pixel_ = (red_ + green_ + blue_) / 3 > 127 ? WhitePixel(d, DefaultScreen(d)) : BlackPixel(d, DefaultScreen(d));
        return realized_ = false;
    }
    // Must come before the components are overwritten below: the key has to be the shade asked
    // for, or the next request for it would miss.
    SavedColors.AddColor(red_, green_, blue_, &a, d, cm);
    pixel_ = a.pixel;
    red_ = a.red / 256, green_ = a.green / 256, blue_ = a.blue / 256;
    return realized_ = true;
}

// Fonts.

VFont::VFont(const char *face, int size, bool bold, bool italic, int, int, int pixelsEqualPoints)
    : face_(face), size_(size), bold_(bold), italic_(italic), pixelsEqual_(pixelsEqualPoints)
{
}

// Frees the XFontStruct alone. set_ is borrowed from SavedSets, and freeing it here would break
// other fonts sharing it.
VFont::~VFont()
{
    if (font_ && notifier.display())
        XFreeFont(notifier.display(), font_);
}

// Case does not matter in the lookup. A face not in the table comes back as the same pointer, so
// the result may live no longer than the argument.
const char *VFont::xFamily(const char *face)
{
    // Kit faces that the X server does not have, mapped to Debian's X fonts.
    static const struct {
        const char *face, *family;
    } faces[] = {
        {"Helv", "helvetica"},        {"Helvetica", "helvetica"}, {"MS Sans Serif", "helvetica"},
        {"System", "helvetica"},      {"Tms Rmn", "times"},       {"Times New Roman", "times"},
        {"Times", "times"},           {"Courier", "courier"},     {"Courier New", "courier"},
        {"Arial", "arial"},           {"Fixedsys", "fixed"},      {"Terminal", "fixed"},
    };
    for (auto &f : faces)
        if (strcasecmp(face, f.face) == 0)
            return f.family;
    return face;
}

XFontSet VFont::createFontSet(Display *d, const char *name)
{
    if (font_debug)
        printf("createFontSet %s\n", name);
    // The name as given, then loosened: any font fills missing charsets.
    // A loosened set made earlier serves at once, so each name costs the
    // server one request for the whole run.
    std::string tries[] = {name, std::string(name) + ",*"};
    // Both names are tried in the cache before any creation. Otherwise a name whose strict form
    // had failed would be sent to the server again on each call, even with its loosened set at
    // hand.
    for (const std::string &t : tries)
        if (XFontSet hit = SavedSets.GetFontSet(t.c_str(), d))
            return hit;
    for (const std::string &t : tries) {
        char **missing = nullptr, *def = nullptr;
        int nmissing = 0;
        views::xRequests().createFontSet++;
        XFontSet set = XCreateFontSet(d, t.c_str(), &missing, &nmissing, &def);
        if (font_debug)
            for (int i = 0; i < nmissing; i++)
                printf("MissingCharsetList[%d] = %s\n", i, missing[i]);
        // Xlib allocates this list even when the set was created, so it is freed on both outcomes,
        // after the trace has read it.
        if (missing)
            XFreeStringList(missing);
        // A set lacking charsets is refused and freed, and the loosened name gets its turn. If
        // that one also lacks some, the result is null.
        if (set && nmissing == 0) {
            SavedSets.AddFontSet(t.c_str(), set, d);
            return set;
        }
        if (set)
            XFreeFontSet(d, set);
    }
    if (font_debug)
        printf("createFontSet failure\n");
    return nullptr;
}

// Splits a full X font name into its 14 fields. In
// "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1", field 4 is "normal", field 5 is
// empty, 6 is the pixel size 12, 7 the point size 120 in tenths, 8 and 9 the resolutions, 12
// "iso8859". Aliases such as "fixed" lack the leading dash and fail.
bool VFont::parseXFontName(const char *name, std::vector<std::string> *fields)
{
    fields->clear();
    if (!name || name[0] != '-')
        return false;
    std::string cur;
    for (const char *p = name + 1;; p++) {
        // The terminator also closes a field, so the last one is pushed before the loop ends, and
        // empty fields are kept to hold the positions steady.
        if (*p == '-' || !*p) {
            fields->push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    return fields->size() == 14;
}

// Overwrites font_ without freeing it, so font_ must be null on entry. When the server has no such
// font, the recorded name is cleared again.
bool VFont::_loadFont(const char *name)
{
    loaded_.puts(name);
    if (font_debug)
        printf("Load font %s\n", name);
    Display *d = notifier.display();
    if (!d)
        return false;
    font_ = XLoadQueryFont(d, name);
    if (!font_)
        loaded_.puts("");
    return font_ != nullptr;
}

bool VFont::load()
{
    // tried_ is set before the search, so a failed search is not repeated on every measurement;
    // setPointSize() clears it.
    if (!tried_) {
        tried_ = true;
        _loadCurrentFont();
    }
    return font_ != nullptr;
}

// Built from the name that actually loaded, not from the face. Without a loaded font no set is
// attempted and the result is null.
XFontSet VFont::fontSet()
{
    if (!set_ && load())
        set_ = createFontSet(notifier.display(), loadedName());
    return set_;
}

// Measures with the single font rather than the set, counting bytes as characters; multibyte text
// belongs with textExtents().
int VFont::width(const char *text)
{
    if (!load() || !text)
        return 0;
    return XTextWidth(font_, text, static_cast<int>(strlen(text)));
}

void VFont::setPointSize(int size)
{
    // An unchanged size keeps the loaded font. Any other size drops it, and the next use searches
    // again.
    if (size == size_)
        return;
    size_ = size;
    if (font_ && notifier.display())
        XFreeFont(notifier.display(), font_);
    // Sets stay in the shared cache; this font only forgets its own.
    font_ = nullptr, set_ = nullptr, tried_ = false;
    loaded_.puts("");
}

// n counts bytes, and a negative n means up to the terminator. A null set or text gives zero
// sizes.
void VFont::setExtents(XFontSet set, const char *text, int n, int *width, int *height, bool ink)
{
    *width = *height = 0;
    if (!set || !text)
        return;
    XRectangle inkBox{}, logical{};
    XmbTextExtents(set, text, n < 0 ? int(strlen(text)) : n, &inkBox, &logical);
    const XRectangle &r = ink ? inkBox : logical;
    *width = r.width, *height = r.height;
}

namespace {
// Whether an X font name matches a pattern of the server's kind: "*" any
// run of characters, "?" any one, letters of either case alike.
bool fontNameMatches(const char *pattern, const char *name)
{
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            // Lets the star match nothing at first and remembers where to return. On a later
            // mismatch it swallows one more character and retries: "*-r" against "a-b-r" fails at
            // "a", then at "-b", and succeeds at the final "-r". Going back to the latest star is
            // enough.
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || tolower(static_cast<unsigned char>(*pattern)) ==
                                          tolower(static_cast<unsigned char>(*name))) {
            ++pattern, ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up here, so whatever pattern remains must be stars, which can match
    // nothing.
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

// The tallest boxes of the fonts a set's name asked for. A set made for a
// locale whose charsets the named face lacks (any UTF-8 locale) has them
// filled from "*", whatever fonts the server lists first, some twice as
// tall as the face; they draw only characters of their own charsets, and
// must not make every line of the face's text as tall as they are. A set
// of named fonts alone, or one in which none of them is found, measures
// whole, as the server gives it.
XFontSetExtents namedExtents(XFontSet set)
{
    // This structure, the base name list and the font arrays below belong to the font set and must
    // not be freed here.
    XFontSetExtents whole = *XExtentsOfFontSet(set);
    const char *base = XBaseFontNameListOfFontSet(set);
    std::vector<std::string> asked;
    bool filled = false;
    // Cuts the list at commas and trims blanks: "-*-times-*, *" yields one asked pattern and marks
    // the set as filled.
    for (const char *p = base ? base : ""; *p;) {
        const char *end = strchr(p, ',');
        std::string piece(p, end ? size_t(end - p) : strlen(p));
        size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
        piece = a == std::string::npos ? std::string() : piece.substr(a, b - a + 1);
        if (piece == "*")
            filled = true;
        else if (!piece.empty())
            asked.push_back(piece);
        p = end ? end + 1 : p + strlen(p);
    }
    if (!filled || asked.empty())
        return whole;
    XFontStruct **fonts = nullptr;
    char **names = nullptr;
    int n = XFontsOfFontSet(set, &fonts, &names);
    bool found = false;
    int ascent = 0, descent = 0, width = 0, inkAscent = 0, inkDescent = 0, left = 0, right = 0;
    for (int i = 0; i < n; i++) {
        const XFontStruct *f = fonts[i];
        // Fonts whose names match none of the asked patterns came in through "*" and are left out
        // of the maxima.
        if (!f || !names[i] ||
            std::none_of(asked.begin(), asked.end(), [&](const std::string &a) { return fontNameMatches(a.c_str(), names[i]); }))
            continue;
        // The bearings start from the first matching font, not from zero: with a smallest left
        // bearing of 1, starting at zero would wrongly widen the ink box.
        if (!found) {
            left = f->min_bounds.lbearing, right = f->max_bounds.rbearing;
            found = true;
        }
        ascent = std::max(ascent, int(f->ascent)), descent = std::max(descent, int(f->descent));
        width = std::max(width, int(f->max_bounds.width));
        inkAscent = std::max(inkAscent, int(f->max_bounds.ascent));
        inkDescent = std::max(inkDescent, int(f->max_bounds.descent));
        left = std::min(left, int(f->min_bounds.lbearing)), right = std::max(right, int(f->max_bounds.rbearing));
    }
    if (!found)
        return whole;
    XFontSetExtents e{};
    // The origin is on the baseline and y grows downwards, so the top is negative: ascent 11 and
    // descent 3 give y -11 and height 14.
    e.max_logical_extent = {0, short(-ascent), static_cast<unsigned short>(width),
                            static_cast<unsigned short>(ascent + descent)};
    e.max_ink_extent = {short(left), short(-inkAscent), static_cast<unsigned short>(right - left),
                        static_cast<unsigned short>(inkAscent + inkDescent)};
    return e;
}
}  // namespace

void VFont::setMaxExtents(XFontSet set, int *logicalW, int *logicalH, int *inkW, int *inkH)
{
    *logicalW = *logicalH = *inkW = *inkH = 0;
    if (set) {
        XFontSetExtents e = namedExtents(set);
        *logicalW = e.max_logical_extent.width, *logicalH = e.max_logical_extent.height;
        *inkW = e.max_ink_extent.width, *inkH = e.max_ink_extent.height;
    }
}

// Negates the box's top to get a positive distance above the baseline, so a y of -11 returns 11.
int VFont::setAscent(XFontSet set) { return set ? -namedExtents(set).max_logical_extent.y : 0; }

void VFont::textExtents(const char *text, int n, int *width, int *height, bool ink)
{
    setExtents(fontSet(), text, n, width, height, ink);
}

void VFont::maxExtents(int *logicalW, int *logicalH, int *inkW, int *inkH)
{
    setMaxExtents(fontSet(), logicalW, logicalH, inkW, inkH);
}

// Logical height of the tallest named font, not the ink height; 0 when no set could be made.
int VFont::height()
{
    int lw, lh, iw, ih;
    maxExtents(&lw, &lh, &iw, &ih);
    return lh;
}

int VFont::averageWidth()
{
    // The printable ASCII characters, measured together.
    static std::string all;
    // Filled once and shared by all fonts: space to tilde, 95 characters. A total width of 665
    // gives an average of 7, with fractions cut off.
    if (all.empty())
        for (char c = ' '; c < 127; c++)
            all += c;
    int w, h;
    textExtents(all.c_str(), -1, &w, &h);
    return w / int(all.size());
}

bool VFont::_loadCurrentFont() { return choose(xFamily(face_.gets()), 0); }

// Lists the family's fonts, ranks them, and loads the winner. If nothing loads, it falls back to a
// sized wildcard or calls itself with another family; depth stops that chain. "garamond" with no
// match goes on to "times", which ends in the wildcard.
bool VFont::choose(const char *family, int depth)
{
    Display *d = notifier.display();
    if (!d || depth > 3)
        return false;
    bool ja = views::japanese();
    // Bold is dropped in Japanese, so the search asks for medium weight there.
    const char *weight = bold_ && !ja ? "bold" : "medium";
    // Times has a true italic, "i"; the other families are asked for oblique, "o".
    const char *slant = italic_ ? (strcmp(family, "times") == 0 ? "i" : "o") : "r";
    char pattern[512], sized[512];
    // A face may name its foundry too ("adobe-helvetica"): then it fills
    // both fields of the X name.
    const char *foundry = strchr(family, '-') ? "" : "*-";
    // The pattern leaves size open, so one cached listing serves all sizes of a family, weight and
    // slant. The sized form below fills the eighth field, in tenths of a point: size 12 becomes
    // 120.
    snprintf(pattern, sizeof pattern, "-%s%s-%s-%s-*-*-*-*-*-*-*-*-*-*", foundry, family, weight, slant);
    snprintf(sized, sizeof sized, "-%s%s-%s-%s-*-*-*-%d-*-*-*-*-*-*", foundry, family, weight, slant, size_ * 10);
    int count = 0;
    char **names = SavedList.GetFontList(pattern, d, &count);
    if (!names) {
        views::xRequests().listFonts++;
        names = XListFonts(d, pattern, 100, &count);
        SavedList.AddFontList(pattern, names, d, count);
    }
    int scr = DefaultScreen(d);
    // Pixels per inch from the screen's reported millimetres, rounded: 1280 pixels over 338 mm
    // give 96.
    int ppix = static_cast<int>(DisplayWidth(d, scr) * 25.4 / DisplayWidthMM(d, scr) + 0.5);
    int ppiy = static_cast<int>(DisplayHeight(d, scr) * 25.4 / DisplayHeightMM(d, scr) + 0.5);
    if (font_debug) {
        printf("font_count = %d for %s/%s, _pointSize = %d, pixels_per_inch_x = %d, pixels_per_inch_y = %d\n",
               names ? count : 0, pattern, sized, size_, ppix, ppiy);
        for (int i = 0; names && i < count; i++)
            printf("FontNames[%d] = %s\n", i, names[i]);
    }
    struct Cand {
        // Points into the listing held by SavedList, so it stays valid through the loop without a
        // copy.
        const char *name;
        int sizeDiff, pixEq, setNormal, resDiff, charsetOk;
    } best{};
    bool haveBest = false;
    for (int i = 0; names && i < count; i++) {
        std::vector<std::string> f;
        if (!parseXFontName(names[i], &f)) {
            if (font_debug)
                printf("parseXFontName failed for %s\n", names[i]);
            continue;
        }
        int pixel = atoi(f[6].c_str()), point = atoi(f[7].c_str());
        int rx = atoi(f[8].c_str()), ry = atoi(f[9].c_str());
        if (font_debug)
            printf("[%d] pixel_size = %d, point_size = %d, resolution_x = %d, resolution_y = %d\n", i, pixel, point,
                   rx, ry);
        // For size 12, a 120-tenths font has sizeDiff 0 and a 100-tenths one has 20. pixEq holds
        // when pixel and point size agree, as with 12 and 120. resDiff is the worse of the two
        // axes: 75 against a 96 dpi screen is 21.
        Cand c{names[i], abs(point - 10 * size_), point == 10 * pixel, f[4] == "normal",
               std::max(abs(rx - ppix), abs(ry - ppiy)),
               ja ? (f[12] == "jisx0201.1976" || f[12] == "jisx0208.1983") : f[12] == "iso8859"};
        // Criteria are tried in order and the first that differs decides, so a nearer point size
        // beats a better resolution. A full tie leaves 0 and the earlier font stays. In Japanese
        // the charset is weighed before resolution, otherwise after it.
        int verdict = 0;   // 1 taken, -1 rejected
        if (!haveBest) {
            if (font_debug)
                printf("best_font_name == 0 on [%d]\n", i);
            verdict = 1;
        } else if (c.sizeDiff != best.sizeDiff) {
            verdict = c.sizeDiff < best.sizeDiff ? 1 : -1;
            if (font_debug)
                printf("%s point size %d,%d on [%d]\n", verdict > 0 ? "better" : "not so good", c.sizeDiff,
                       best.sizeDiff, i);
        } else if (pixelsEqual_ && c.pixEq != best.pixEq) {
            verdict = c.pixEq ? 1 : -1;
            if (font_debug)
                printf("%s point/pixel size on [%d]\n", verdict > 0 ? "better" : "not so good", i);
        } else if (c.setNormal != best.setNormal) {
            verdict = c.setNormal ? 1 : -1;
            if (font_debug)
                printf("%s setwidth on [%d]\n", verdict > 0 ? "better" : "not so good", i);
        } else if (!ja && c.resDiff != best.resDiff) {
            verdict = c.resDiff < best.resDiff ? 1 : -1;
            if (font_debug)
                printf("%s resolution %d,%d on [%d]\n", verdict > 0 ? "better" : "not so good", c.resDiff,
                       best.resDiff, i);
        } else if (c.charsetOk != best.charsetOk) {
            verdict = c.charsetOk ? 1 : -1;
            if (font_debug)
                printf("%s charset on [%d]\n", verdict > 0 ? "better" : "not so good", i);
        } else if (ja && c.resDiff != best.resDiff) {
            verdict = c.resDiff < best.resDiff ? 1 : -1;
            if (font_debug)
                printf("%s resolution %d,%d on [%d]\n", verdict > 0 ? "better" : "not so good", c.resDiff,
                       best.resDiff, i);
        } else if (font_debug) {
            printf("as good as best [%d]\n", i);
        }
        if (verdict > 0) {
            best = c;
            haveBest = true;
            if (font_debug)
                printf("Best font so far is %s\n", c.name);
        }
    }
    if (haveBest) {
        std::string load = best.name;
        // Replaces the charset fields with wildcards: a name ending in "jisx0208.1983-0" ends in
        // "*-*" instead, so it is not tied to the one charset of the winning entry.
        if (ja) {
            size_t at = load.find("jisx");
            if (at == std::string::npos)
                at = load.find("iso");
            if (at == std::string::npos)
                at = load.find("ksc");
            if (at != std::string::npos)
                load = load.substr(0, at) + "*-*";
        }
        if (font_debug)
            printf("Load best font %s\n", load.c_str());
        if (_loadFont(load.c_str()))
            return true;
    }
    if (font_debug)
        printf("Load best font failed\n");
    // End of the chain for these families: the server picks any font matching the sized wildcard,
    // and a failure here is final.
    if (!strcmp(family, "helvetica") || !strcmp(family, "times") || !strcmp(family, "courier"))
        return _loadFont(sized);
    if (!strcmp(family, "arial"))
        return choose("helvetica", depth + 1);
    if (ja && !strcmp(family, "fixed")) {
        // "fixed" was the last resort: stop here rather than retry forever.
        views::fault(__FILE__, __LINE__, "no font for face %s size %d in Japanese, not even fixed", face_.gets(),
                     size_);
        return false;
    }
    // Any other family moves on to "fixed" in Japanese or "times" elsewhere, both of which have
    // their own stopping point above.
    return choose(ja ? "fixed" : "times", depth + 1);
}
