// State pictures of drawn objects and the sets that make and keep them.
//
// A picture is one or two one-bit images (X bitmap layout: rows of bytes,
// least significant bit leftmost) each with a foreground and a background
// colour, drawn centred on the object. Its file and colour come from the
// application's ".BMF" and ".RGB" settings files; a missing entry, or a
// file that cannot be read, gives the built-in picture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &o) const { return red == o.red && green == o.green && blue == o.blue; }
};

struct PictureImage {
    int width = 0, height = 0;
    std::vector<unsigned char> bits;   // (width + 7) / 8 bytes a row
    Rgb fg, bg;
    std::string file_name;             // "<internal>" for a built-in pattern
    bool pixel(int x, int y) const { return (bits[size_t(y * ((width + 7) / 8) + x / 8)] >> (x % 8)) & 1; }
};

// A built-in pattern by its name ("fcircle_bits", "donut_bits", ...);
// null for an unknown name.
const PictureImage *builtin_pattern(const char *name);

// Reads an X bitmap file; false (and nothing stored) when it cannot be read.
bool read_bitmap_file(const std::string &path, PictureImage *into);

// What selects a picture for a drawn object.
struct PictureSubject {
    std::string class_name;
    int memory_type = 0;
    bool in_cluster = false;        // the object's class belongs to a cluster
    long long cluster_id = 0;
    bool cluster_settings = false;  // the cluster has display settings
    int cluster_number = 0;
    std::string cluster_colour;     // the settings' colour name
};

// Where a picture is drawn: the canvas's port in the real program, a
// recorder in tests.
class PictureSink {
public:
    virtual ~PictureSink() = default;
    virtual void drawImage(const PictureImage &image, int left, int top) = 0;
};

class BaseBitMap {
public:
    BaseBitMap() = default;
    virtual ~BaseBitMap() = default;
    // Makes the picture from the names found in the settings (either may
    // be empty); bg is the canvas's background colour.
    void setup(const PictureSubject &subject, int state, const std::string &file, const std::string &colour, Rgb bg);
    void sizeOfImage(int *w, int *h);
    // Draws each image centred on (x, y); nothing when printing.
    void draw(PictureSink *sink, int x, int y, bool printing = false);
    int imageCount() const { return int(images.size()); }
    const PictureImage &image(int i) const { return images[size_t(i)]; }

    virtual void useDefaultBitMap(int type, int state, Rgb fg, Rgb bg);
    virtual void objectTypeState(const PictureSubject &subject, int *type, int *state);
    virtual Rgb colourFromObjectState(const PictureSubject &subject, int state);
    virtual int validateState(int state) { return state; }
    virtual int validateType(int type) { return type; }

protected:
    void add(const char *pattern, Rgb fg, Rgb bg);
    std::vector<PictureImage> images;
    int width = 0, height = 0;
};

class ObjBitMap : public BaseBitMap {
public:
    void useDefaultBitMap(int type, int state, Rgb fg, Rgb bg) override;
    void objectTypeState(const PictureSubject &subject, int *type, int *state) override;
    Rgb colourFromObjectState(const PictureSubject &subject, int state) override;
    int validateType(int type) override { return type >= 1 && type <= 6 ? type : 5; }
};

class ClusterBitMap : public BaseBitMap {
public:
    explicit ClusterBitMap(int alternate = 0) : alternate(alternate) {}
    void useDefaultBitMap(int type, int state, Rgb fg, Rgb bg) override;
    void objectTypeState(const PictureSubject &subject, int *type, int *state) override;
    Rgb colourFromObjectState(const PictureSubject &subject, int state) override;
    int validateType(int type) override { return type >= 0 && type <= 14 ? type : 0; }
    void useBWBitMap(int type, int state);

private:
    int alternate;
};

class ClusterViewBitMap : public BaseBitMap {
public:
    void useDefaultBitMap(int type, int state, Rgb fg, Rgb bg) override;
    void objectTypeState(const PictureSubject &subject, int *type, int *state) override;
    Rgb colourFromObjectState(const PictureSubject &subject, int state) override;
    int validateType(int type) override { return type >= 0 && type <= 14 ? type : 0; }
    void useBWBitMap(int type, int state);
};

// A colour name: "#" and exactly six hexadecimal digits, or a name the X
// colour database knows. 1 with the 8-bit components; 0 (black) otherwise.
int getRGBColour(const char *name, int *red, int *green, int *blue);

// The settings lookup with its fallbacks: first;second, ;second, first;
// and ; in the section, then (except in the two cluster sections) the same
// keys in the section with the empty name. Empty when nothing is found.
void lookup_bitmap_setting(const char *first, const char *second, const char *section, char *result, int size,
                           const char *file);

// Whether the screen shows only black and white (the cluster pictures are
// then told apart by grey patterns).
void set_pictures_monochrome(bool on);

extern const char *const object_state_strings[8];
extern const char *const object_type_strings[7];
extern const char *const cluster_state_strings[3];
extern const char *const cluster_number_strings[15];
extern const char *const alternate_bitmap_strings[2];

// The sets: one cache of pictures per key, made on first use and kept.
class BaseSet {
public:
    virtual ~BaseSet() = default;
    virtual int validateState(int state) { return state; }
    virtual int validateType(int type) { return type; }
    virtual void getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour);
    virtual BaseBitMap *findBitMap(const PictureSubject &subject, int state) = 0;
    void clear() { stores.clear(); }
    // The picture files and the colour file (the application's ".BMF" and
    // ".RGB" profiles) and the canvas background.
    void set_files(std::string bmf, std::string rgb) { bmf_file = std::move(bmf), rgb_file = std::move(rgb); }
    void set_background(Rgb bg) { background = bg; }

protected:
    void names(const char *first, const char *second, const char *section, std::string *file, std::string *colour);
    BaseBitMap *keep(const std::string &key, int a, int b, std::unique_ptr<BaseBitMap> made);
    BaseBitMap *cached(const std::string &key, int a, int b) const;
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<BaseBitMap>> stores;
    std::string bmf_file, rgb_file;
    Rgb background{255, 255, 255};
};

class ClassSet : public BaseSet {
public:
    int validateState(int state) override;
    int validateType(int type) override { return type >= 1 && type <= 6 ? type : 5; }
    void getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour) override;
    BaseBitMap *findBitMap(const PictureSubject &subject, int state) override;
};

class ClusterSet : public BaseSet {
public:
    int validateAlternate(int a) { return a == 0 || a == 1 ? a : 0; }
    int validateCluster(int n);
    void getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour) override;
    BaseBitMap *findBitMap(const PictureSubject &subject, int state) override;
    int alternate = 0;
};

class ClusterViewSet : public BaseSet {
public:
    int validateState(int state) override;
    int validateCluster(int n);
    void getFileNames(const PictureSubject &subject, int state, std::string *file, std::string *colour) override;
    BaseBitMap *findBitMap(const PictureSubject &subject, int state) override;
};
