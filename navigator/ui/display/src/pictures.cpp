// State pictures: built-in patterns, pictures made from the settings files,
// and the sets that cache them.
#include "navdisplay/pictures.h"

#include <appdb/apthread.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

// Makes the state pictures of objects and clusters and caches them in sets. A set's findBitMap
// turns a subject and a state into checked table indexes and returns the cached picture if there
// is one. Otherwise it looks up a picture file and a colour in two settings files and has setup
// build the picture. When no file is named or readable, setup falls back on useDefaultBitMap,
// which stacks copies of the patterns that make_patterns draws once. These tables give both index
// ranges and settings key text, so their order, their spelling and the validate methods must
// change together.
const char *const object_state_strings[8] = {"active",   "not active",  "deleted with children", "deleted while active",
                                             "selected", "visual xref", "excluded",              "marked"};
const char *const object_type_strings[7] = {"", "heap", "automatic", "static", "aggregate", "temporary", "base"};
const char *const cluster_state_strings[3] = {"active", "not active", "selected"};
// Fifteen names for cluster numbers 0 to 14, the range both validateCluster methods let through.
const char *const cluster_number_strings[15] = {"cluster0",  "cluster1",  "cluster2",  "cluster3", "cluster4",
                                                "cluster5",  "cluster6",  "cluster7",  "cluster8", "cluster9",
                                                "cluster10", "cluster11", "cluster12", "cluster13", "cluster14"};
const char *const alternate_bitmap_strings[2] = {"standardBitmap", "alternateBitmap"};

namespace {
// Read while a cluster picture is being built, not while it is drawn.
bool monochrome = false;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// A 5 x 7 face for the letters the patterns show, one row a byte, bit 4
// leftmost.
const unsigned char *letter(char c)
{
    static const unsigned char A[7] = {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11};
    static const unsigned char B[7] = {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e};
    static const unsigned char E[7] = {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f};
    static const unsigned char G[7] = {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f};
    static const unsigned char H[7] = {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11};
    static const unsigned char S[7] = {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e};
    static const unsigned char T[7] = {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
    switch (c) {
    case 'A': return A;
    case 'B': return B;
    case 'E': return E;
    case 'G': return G;
    case 'H': return H;
    case 'S': return S;
    // Any character without a face of its own comes out as T, so the result is never null.
    default: return T;
    }
}

PictureImage blank(int w, int h)
{
    PictureImage p;
    p.width = w;
    p.height = h;
    // Each row is padded to whole bytes: a 10 x 12 picture takes 2 bytes a row, 24 in all.
    p.bits.assign(size_t((w + 7) / 8 * h), 0);
    p.file_name = "<internal>";
    return p;
}

void set(PictureImage &p, int x, int y)
{
    // Points outside the picture are dropped, so callers may draw past an edge. The lowest bit is
    // the leftmost pixel, the reverse of the letter faces: in a picture 10 wide, (9, 1) is bit 1
    // of byte 3.
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.bits[size_t(y * ((p.width + 7) / 8) + x / 8)] |= (unsigned char)(1u << (x % 8));
}

// Only the height is stretched: with yscale 2 a letter is still 5 wide but 14 high.
void write_letter(PictureImage &p, char c, int left, int top, int yscale)
{
    const unsigned char *rows = letter(c);
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
            if (rows[r] & (0x10 >> col))
                for (int k = 0; k < yscale; ++k)
                    set(p, left + col, top + r * yscale + k);
}

using Inside = std::function<bool(double, double)>;

// The shape's outline of the given thickness; dots thins it to every
// n-th pixel for the grey patterns (1 keeps all).
PictureImage outline(int w, int h, const Inside &inside, int thickness, int dots)
{
    PictureImage p = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shape is tested at pixel centres, hence the half added to both coordinates.
            if (!inside(x + 0.5, y + 0.5))
                continue;
            bool edge = false;
            // A pixel is edge when a point up to thickness pixels away, along its row or its
            // column, falls outside the shape. The test may look beyond the picture, because the
            // shape is a function and not a bitmap.
            for (int d = -thickness; d <= thickness && !edge; ++d)
                edge = !inside(x + 0.5 + d, y + 0.5) || !inside(x + 0.5, y + 0.5 + d);
            // With dots 2 the sum is even just for even x, which leaves every other column. With
            // dots 3 row 0 keeps x 0, 3, 6 and row 1 keeps x 1, 4, 7, so the pattern slants.
            if (edge && (dots <= 1 || (x + y * 2) % dots == 0))
                set(p, x, y);
        }
    return p;
}

Inside circle(double cx, double cy, double r)
{
    // The captures are copies, so the test can outlive this call.
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Inside cloud(int w, int h)
{
    double r = h / 3.2;
    Inside a = circle(w * 0.3, h * 0.58, r), b = circle(w * 0.55, h * 0.4, r * 1.1), c = circle(w * 0.74, h * 0.6, r);
    // A flat band joins the three circles along the bottom. It stops 1.5 short of the height so
    // that the outline stays within the picture.
    Inside base = [=](double x, double y) { return y > h * 0.5 && y < h - 1.5 && x > w * 0.22 && x < w * 0.8; };
    return [=](double x, double y) { return a(x, y) || b(x, y) || c(x, y) || base(x, y); };
}

std::map<std::string, PictureImage> make_patterns()
{
    std::map<std::string, PictureImage> m;
    PictureImage base = blank(32, 16);
    const char *word = "BASE";
    // The four letters start at columns 1, 9, 17 and 25 and, stretched to 14 rows from row 1, fit
    // the 32 x 16 picture with a margin.
    for (int i = 0; i < 4; ++i)
        write_letter(base, word[i], 1 + 8 * i, 1, 2);
    m["base_bitmap_bits"] = base;
    PictureImage disc = blank(16, 16);
    Inside in = circle(8, 8, 7.6);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (in(x + 0.5, y + 0.5))
                set(disc, x, y);
    m["fcircle_bits"] = disc;
    const char *glyphs[6][2] = {{"heap_bits", "H"}, {"auto_bits", "A"}, {"stat_bits", "S"},
                                {"aggr_bits", "G"}, {"temp_bits", "T"}, {"base_bits", "B"}};
    // The letter covers columns 3 to 7 and rows 2 to 8 of its small picture, which ObjBitMap lays
    // over the disc.
    for (auto &g : glyphs) {
        PictureImage p = blank(10, 12);
        write_letter(p, g[1][0], 3, 2, 1);
        m[g[0]] = p;
    }
    Inside ring = circle(14, 14, 13.5);
    m["donut_bits"] = outline(28, 28, ring, 3, 1);
    m["donutcloud_bits"] = outline(36, 28, cloud(36, 28), 3, 1);
    const char *greys[5] = {"", "0", "1", "2", "3"};
    // The unnumbered pattern is solid, and the numbered ones get thinner: 0 keeps every second
    // pixel of the outline, 3 every fifth.
    for (int i = 0; i < 5; ++i) {
        m[std::string("greydonut") + greys[i] + "_bits"] = outline(28, 28, ring, 3, i + 1);
        m[std::string("greydonutcloud") + greys[i] + "_bits"] = outline(36, 28, cloud(36, 28), 3, i + 1);
    }
    m["active_cloud_bits"] = outline(54, 42, cloud(54, 42), 3, 1);
    m["cloud_bits"] = outline(54, 42, cloud(54, 42), 1, 1);
    PictureImage sel = outline(54, 42, cloud(54, 42), 3, 1);
    for (int d = 0; d < 6; ++d) {   // a cross in the middle marks the selection
        set(sel, 24 + d, 18 + d);
        set(sel, 29 - d, 18 + d);
    }
    m["selected_cloud_bits"] = sel;
    // These start at dots 2, since cloud_bits and active_cloud_bits are the solid forms. The names
    // with an a before the digit have the thick outline used for active clusters.
    for (int i = 0; i < 4; ++i) {
        m["greycloud" + std::to_string(i) + "_bits"] = outline(54, 42, cloud(54, 42), 1, i + 2);
        m["greyclouda" + std::to_string(i) + "_bits"] = outline(54, 42, cloud(54, 42), 3, i + 2);
    }
    return m;
}

// The file a picture setting names: an absolute path as it stands, a
// relative one beside the settings file.
std::string picture_path(const std::string &file, const std::string &settings)
{
    if (file.empty() || file[0] == '/')
        return file;
    size_t slash = settings.rfind('/');
    // A file "pics/a.xbm" named in "/cfg/set.bmf" becomes "/cfg/pics/a.xbm". Settings without a
    // slash leave the name relative to the working directory.
    return slash == std::string::npos ? file : settings.substr(0, slash + 1) + file;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast keeps a negative char from reaching tolower, whose behaviour would then be
    // undefined.
    c = char(tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
}  // namespace

const PictureImage *builtin_pattern(const char *name)
{
    // Built on the first call and never changed after, so the pointers handed out stay valid while
    // the program runs.
    static const std::map<std::string, PictureImage> patterns = make_patterns();
    // A null name must not reach find, which would build a std::string from it.
    auto it = name ? patterns.find(name) : patterns.end();
    return it == patterns.end() ? nullptr : &it->second;
}

// On failure the target is left as it was. On success its size, bits and name are replaced, but
// its colours are not, so the caller sets those.
bool read_bitmap_file(const std::string &path, PictureImage *into)
{
    unsigned int w = 0, h = 0;
    unsigned char *data = nullptr;
    int hx, hy;
    if (XReadBitmapFileData(path.c_str(), &w, &h, &data, &hx, &hy) != BitmapSuccess || !w || !h) {
        if (data)
            XFree(data);
        return false;
    }
    into->width = int(w);
    into->height = int(h);
    // The bits Xlib returns are laid out like PictureImage's own, rows padded to whole bytes with
    // the lowest bit leftmost, so they are copied unchanged.
    into->bits.assign(data, data + size_t((w + 7) / 8 * h));
    into->file_name = path;
    XFree(data);
    return true;
}

// Pictures already in a set keep the form they were built with, so the switch belongs before the
// first findBitMap.
void set_pictures_monochrome(bool on) { monochrome = on; }

// Only "#" with exactly six hexadecimal digits is read as a number: a
// shorter or longer text in a per-application file would otherwise be read
// past its end or half-read.
int getRGBColour(const char *name, int *red, int *green, int *blue)
{
    *red = *green = *blue = 0;
    // No colour given is an ordinary case and fails without a message; setup then picks a colour
    // by state.
    if (!name || !name[0])
        return 0;
    if (name[0] == '#') {
        if (strlen(name) != 7)
            return 0;
        int v[3];
        for (int i = 0; i < 3; ++i) {
            // Two digits make one component: "#40E0D0" gives 64, 224 and 208. The outputs are
            // written only after all six digits have passed, so a bad digit leaves them at zero.
            int hi = hex_digit(name[1 + 2 * i]), lo = hex_digit(name[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                return 0;
            v[i] = hi * 16 + lo;
        }
        *red = v[0], *green = v[1], *blue = v[2];
        return 1;
    }
    int r, g, b;
    // The shift keeps the high byte of a 16-bit component, so 65535 becomes 255.
    if (lookup_colour(name, &r, &g, &b)) {
        *red = r >> 8, *green = g >> 8, *blue = b >> 8;
        return 1;
    }
    const char *text = static_cast<const char *>(GStringTables::GetString(1, "COLOR_NOT_DEFINED_MSG"));
    fprintf(stderr, "%s: %s\n", text ? text : "Color not defined", name);
    return 0;
}

void lookup_bitmap_setting(const char *first, const char *second, const char *section, char *result, int size,
                           const char *file)
{
    // Without room for even the terminating zero nothing can be written.
    if (!result || size < 1)
        return;
    result[0] = 0;
    const std::string f = first ? first : "", s = second ? second : "";
    // The keys go from exact to general. For "active" and "heap" they are "active;heap", ";heap",
    // "active;" and ";", and the first with a value wins.
    const std::string keys[4] = {f + ";" + s, ";" + s, f + ";", ";"};
    std::string sections[2] = {section ? section : "", ""};
    bool cluster = sections[0] == "ClusterSettings" || sections[0] == "ClusterDonutSettings";
    // All four keys are tried in the given section before the second section gets its turn. The
    // two cluster sections have no such fallback.
    for (int k = 0; k < (cluster || sections[0].empty() ? 1 : 2); ++k)
        for (const std::string &key : keys) {
            // The default passed is empty, so an empty result means that the key was not found or
            // has no value, and the search goes on.
            GetQRKPrivateProfileString(sections[k].c_str(), key.c_str(), "", result, size, file);
            if (result[0])
                return;
        }
}

void BaseBitMap::add(const char *pattern, Rgb fg, Rgb bg)
{
    const PictureImage *p = builtin_pattern(pattern);
    if (!p)
        return;
    // A copy is coloured, because the pattern itself is shared by every picture that uses it.
    PictureImage image = *p;
    image.fg = fg;
    image.bg = bg;
    // The order of adding is the order of drawing, so a later picture covers an earlier one.
    images.push_back(std::move(image));
}

void BaseBitMap::setup(const PictureSubject &subject, int state, const std::string &file, const std::string &colour,
                       Rgb bg)
{
    images.clear();
    // Zero marks the size as not measured, which makes sizeOfImage work it out again for the new
    // pictures.
    width = height = 0;
    // The state goes in through s as well as out: some overrides check the value they are given,
    // while others replace it.
    int t = 0, s = state;
    objectTypeState(subject, &t, &s);
    Rgb fg;
    // An empty or unknown colour falls back on the class's own choice for the state. This comes
    // before the file is tried because both kinds of picture use the colour.
    if (!getRGBColour(colour.c_str(), &fg.red, &fg.green, &fg.blue))
        fg = colourFromObjectState(subject, s);
    if (!file.empty()) {
        PictureImage image;
        if (read_bitmap_file(file, &image)) {
            image.fg = fg;
            image.bg = bg;
            images.push_back(std::move(image));
            return;
        }
        report_fault("pictures", __LINE__, "Cannot read picture file %s: the built-in picture is used", file.c_str());
    }
    useDefaultBitMap(t, s, fg, bg);
}

void BaseBitMap::sizeOfImage(int *w, int *h)
{
    // The size is the largest width and the largest height over the layers, which may come from
    // different pictures.
    if (width == 0 && height == 0)
        for (const PictureImage &i : images) {
            width = std::max(width, i.width);
            height = std::max(height, i.height);
        }
    *w = width;
    *h = height;
}

// Printing through this method draws nothing.
void BaseBitMap::draw(PictureSink *sink, int x, int y, bool printing)
{
    if (printing || !sink)
        return;
    // Each layer is centred on (x, y) by itself, so layers of different sizes line up. At (50, 50)
    // a 16 x 16 disc starts at (42, 42) and its 10 x 12 letter at (45, 44).
    for (const PictureImage &i : images)
        sink->drawImage(i, x - i.width / 2, y - i.height / 2);
}

void BaseBitMap::useDefaultBitMap(int, int, Rgb fg, Rgb bg) { add("base_bitmap_bits", fg, bg); }

void BaseBitMap::objectTypeState(const PictureSubject &, int *type, int *state)
{
    *type = 0;
    *state = 0;
}

Rgb BaseBitMap::colourFromObjectState(const PictureSubject &, int) { return kWhite; }

void ObjBitMap::objectTypeState(const PictureSubject &subject, int *type, int *state)
{
    *type = validateType(subject.memory_type);
    *state = validateState(*state);
}

Rgb ObjBitMap::colourFromObjectState(const PictureSubject &, int state)
{
    // Indexed like object_state_strings, so active is green and deleted with children is red.
    static const Rgb colours[8] = {{0, 255, 0},     {255, 255, 255}, {255, 0, 0},     {255, 0, 255},
                                   {135, 206, 235}, {64, 224, 208},  {192, 192, 192}, {255, 255, 0}};
    return state >= 0 && state < 8 ? colours[state] : kBlack;
}

void ObjBitMap::useDefaultBitMap(int type, int, Rgb fg, Rgb bg)
{
    static const char *const glyphs[7] = {nullptr,     "heap_bits", "auto_bits", "stat_bits",
                                          "aggr_bits", "temp_bits", "base_bits"};
    add("fcircle_bits", fg, bg);
    // Type 0 shows the bare disc, and its null entry is never used. The letter's background is the
    // disc's own colour.
    if (type >= 1 && type <= 6)
        add(glyphs[type], kBlack, fg);
}

// Every state becomes 1, so the cluster's state has no effect on this picture. ClusterSet relies
// on that when it leaves the state out of its cache key.
void ClusterBitMap::objectTypeState(const PictureSubject &subject, int *type, int *state)
{
    *type = validateType(subject.cluster_number);
    *state = 1;
}

Rgb ClusterBitMap::colourFromObjectState(const PictureSubject &subject, int)
{
    Rgb c;
    if (subject.cluster_settings)
        getRGBColour(subject.cluster_colour.c_str(), &c.red, &c.green, &c.blue);
    return c;
}

void ClusterBitMap::useDefaultBitMap(int type, int state, Rgb fg, Rgb bg)
{
    if (monochrome)
        useBWBitMap(type, state);
    else
        add(alternate ? "donut_bits" : "donutcloud_bits", fg, bg);
}

void ClusterBitMap::useBWBitMap(int type, int)
{
    std::string family = alternate ? "greydonut" : "greydonutcloud";
    // Types 1, 2 and 3 take levels 0, 1 and 2, and higher ones share level 3. Type 2 with
    // alternate set gives greydonut1_bits.
    std::string level = type == 0 ? "" : type <= 3 ? std::to_string(type - 1) : "3";
    add((family + level + "_bits").c_str(), kBlack, kWhite);
}

void ClusterViewBitMap::objectTypeState(const PictureSubject &subject, int *type, int *state)
{
    *type = validateType(subject.cluster_number);
    *state = validateState(*state);
}

Rgb ClusterViewBitMap::colourFromObjectState(const PictureSubject &subject, int state)
{
    if (!subject.cluster_settings)
        return kWhite;
    // A temporary is enough, because the colour depends on the subject alone.
    return ClusterBitMap().colourFromObjectState(subject, state);
}

void ClusterViewBitMap::useDefaultBitMap(int type, int state, Rgb fg, Rgb bg)
{
    static const char *const clouds[3] = {"active_cloud_bits", "cloud_bits", "selected_cloud_bits"};
    // In colour a state outside 0 to 2 adds no picture, which keeps the index within the table.
    if (monochrome)
        useBWBitMap(type, state);
    else if (state >= 0 && state < 3)
        add(clouds[state], fg, bg);
}

void ClusterViewBitMap::useBWBitMap(int type, int state)
{
    // The level matters only for types above 0, as type 0 takes the solid cloud below. Type 2 in
    // state 0 gives greyclouda1_bits, and state 2 ignores the type.
    std::string level = type >= 1 && type <= 3 ? std::to_string(type - 1) : "3";
    if (state == 2)
        add("selected_cloud_bits", kBlack, kWhite);
    else if (state == 0)
        add(type == 0 ? "active_cloud_bits" : ("greyclouda" + level + "_bits").c_str(), kBlack, kWhite);
    else
        add(type == 0 ? "cloud_bits" : ("greycloud" + level + "_bits").c_str(), kBlack, kWhite);
}

void BaseSet::getFileNames(const PictureSubject &, int, std::string *file, std::string *colour)
{
    // Empty names make setup use the built-in picture and the colour for the state.
    file->clear();
    colour->clear();
}

void BaseSet::names(const char *first, const char *second, const char *section, std::string *file,
                    std::string *colour)
{
    char buf[256];
    // One buffer serves both lookups, so the file name must be copied out before the colour is
    // read. Only the file name is resolved against the settings file's directory.
    lookup_bitmap_setting(first, second, section, buf, sizeof buf, bmf_file.c_str());
    *file = picture_path(buf, bmf_file);
    lookup_bitmap_setting(first, second, section, buf, sizeof buf, rgb_file.c_str());
    *colour = buf;
}

BaseBitMap *BaseSet::cached(const std::string &key, int a, int b) const
{
    auto it = stores.find({key, a, b});
    return it == stores.end() ? nullptr : it->second.get();
}

BaseBitMap *BaseSet::keep(const std::string &key, int a, int b, std::unique_ptr<BaseBitMap> made)
{
    BaseBitMap *p = made.get();
    // The set owns the picture. The plain pointer handed out stays good while the entry is there,
    // and keeping another picture under the same key destroys the old one.
    stores[{key, a, b}] = std::move(made);
    return p;
}

int ClassSet::validateState(int state)
{
    if (state >= 0 && state <= 7)
        return state;
    // An unknown state is reported and then treated as 1, not active, so the table lookups stay
    // within bounds.
    report_fault("pictures", __LINE__, "(Unknown Object State %d)", state);
    return 1;
}

void ClassSet::getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour)
{
    int s = validateState(state), t = validateType(subject.memory_type);
    // The class name is the settings section, so a class can have pictures of its own.
    names(object_state_strings[s], object_type_strings[t], subject.class_name.c_str(), file, colour);
}

BaseBitMap *ClassSet::findBitMap(const PictureSubject &subject, int state)
{
    // Both values are checked before the lookup, so an unknown state shares the entry of state 1
    // instead of adding its own.
    int t = validateType(subject.memory_type), s = validateState(state);
    if (BaseBitMap *p = cached(subject.class_name, t, s))
        return p;
    std::string file, colour;
    getFileNames(subject, s, &file, &colour);
    auto made = std::make_unique<ObjBitMap>();
    made->setup(subject, s, file, colour, background);
    return keep(subject.class_name, t, s, std::move(made));
}

int ClusterSet::validateCluster(int n)
{
    if (n >= 0 && n <= 14)
        return n;
    report_fault("pictures", __LINE__, "(Unknown Cluster Number %d)", n);
    return 0;
}

void ClusterSet::getFileNames(const PictureSubject &subject, int, std::string *file, std::string *colour)
{
    names(alternate_bitmap_strings[validateAlternate(alternate)],
          cluster_number_strings[validateCluster(subject.cluster_number)], "ClusterDonutSettings", file, colour);
}

BaseBitMap *ClusterSet::findBitMap(const PictureSubject &subject, int state)
{
    // Callers must expect null for a subject that is in no cluster.
    if (!subject.in_cluster)
        return nullptr;
    // Only the low 32 bits of the id go into the key, so an id of -1 is written as 4294967295.
    std::string key = std::to_string(subject.cluster_id & 0xffffffffLL);
    // The alternate flag is part of the key, so both forms can be cached side by side.
    int n = validateCluster(subject.cluster_number), a = validateAlternate(alternate);
    if (BaseBitMap *p = cached(key, n, a))
        return p;
    std::string file, colour;
    getFileNames(subject, state, &file, &colour);
    auto made = std::make_unique<ClusterBitMap>(a);
    made->setup(subject, state, file, colour, background);
    return keep(key, n, a, std::move(made));
}

int ClusterViewSet::validateState(int state)
{
    if (state >= 0 && state <= 2)
        return state;
    report_fault("pictures", __LINE__, "(Unknown Cluster State %d)", state);
    return 1;
}

int ClusterViewSet::validateCluster(int n)
{
    if (n >= 0 && n <= 14)
        return n;
    report_fault("pictures", __LINE__, "(Unknown Cluster Number %d)", n);
    return 0;
}

void ClusterViewSet::getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour)
{
    if (!subject.in_cluster) {
        file->clear();
        colour->clear();
        return;
    }
    // Without cluster settings the number is not looked at, and the keys are those of cluster0.
    int n = subject.cluster_settings ? validateCluster(subject.cluster_number) : 0;
    names(cluster_state_strings[validateState(state)], cluster_number_strings[n], "ClusterSettings", file, colour);
}

BaseBitMap *ClusterViewSet::findBitMap(const PictureSubject &subject, int state)
{
    if (!subject.in_cluster)
        return nullptr;
    std::string key = std::to_string(subject.cluster_id & 0xffffffffLL);
    // The number is chosen as in getFileNames, so the cache key matches the settings key that was
    // used. Unlike ClusterSet, this set keys on the state, which changes the cloud.
    int n = subject.cluster_settings ? validateCluster(subject.cluster_number) : 0, s = validateState(state);
    if (BaseBitMap *p = cached(key, n, s))
        return p;
    std::string file, colour;
    getFileNames(subject, s, &file, &colour);
    auto made = std::make_unique<ClusterViewBitMap>();
    made->setup(subject, s, file, colour, background);
    return keep(key, n, s, std::move(made));
}
