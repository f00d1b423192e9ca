// Resource archives (".vrf"): dialogs described as text (frame, controls
// with class, name, frame, style, call-back name and text) and bitmaps as
// XPM. The format is described in docs/design/views-archives.md.
#pragma once

#include "views/vwindow.h"

class VColor;

#include <map>
#include <string>
#include <vector>

class VDialog;

// A picture from XPM data; its pixmap is made on first use.
class VBitMap : public VObject {
    V_DECLARE_CLASS(VBitMap)
public:
    VBitMap() = default;
    explicit VBitMap(std::vector<std::string> xpm);
    // A new picture of w x h, all white.
    VBitMap(int w, int h);
    // A two-colour picture from X bitmap bits (rows padded to bytes, least
    // significant bit leftmost): set bits in fg, clear ones in bg.
    VBitMap(const char *bits, int w, int h, const VColor &fg, const VColor &bg);
    ~VBitMap() override;
    VBitMap(const VBitMap &) = delete;
    VBitMap &operator=(const VBitMap &) = delete;
    // Reads an X bitmap file as a two-colour picture; false (and the
    // picture unchanged) when the file is not one.
    bool load(const char *path, const VColor &fg, const VColor &bg);
    // Frees the picture's server resources (it is empty afterwards).
    void clean();
    void sizeOfImage(int *w, int *h) const;
    // The pixmap on the notifier's display (0 without one or on bad data).
    Pixmap pixmap();
    // Draws at (x, y) of a window.
    void draw(Window w, int x, int y);
    // Copies `from` into this picture with its top-left at (x, y); with
    // `andWith` each pixel is the bitwise AND of the two.
    bool copy(VBitMap &from, int x = 0, int y = 0, bool andWith = false);
    // The picture becomes what the window shows now (its size too).
    bool capture(VWindow *window);

private:
    std::vector<std::string> xpm_;
    Pixmap pixmap_ = 0, mask_ = 0;
    int w_ = 0, h_ = 0;
};

// An icon: a picture for a window manager or an icon button. Made from a
// bitmap (copied: the bitmap may go), or from a name and a colour: the X
// bitmap file of that name (a path, or a name looked up with and without
// ".xbm" along the icon search path) drawn in the colour on light grey.
// A name that finds no file gives a plain square of the colour, so a row
// of coloured buttons still shows which is which.
class VIcon : public VObject {
    V_DECLARE_CLASS(VIcon)
public:
    VIcon() = default;
    explicit VIcon(VBitMap *bitmap);
    VIcon(const char *name, const VColor &colour);
    ~VIcon() override;
    VIcon(const VIcon &) = delete;
    VIcon &operator=(const VIcon &) = delete;
    // The picture (null without a display or for an empty icon).
    VBitMap *bitmap() const { return picture_; }
    Pixmap pixmap();
    void sizeOfImage(int *w, int *h) const;
    // The file a named icon was read from (empty when none was found).
    const char *file() const { return file_.c_str(); }
    // Directories searched for named icons, separated by ':'; the default
    // is the working directory, then the X bitmaps that come with the
    // system.
    static void setSearchPath(const char *dirs);
    static std::string findFile(const char *name);

private:
    VBitMap *picture_ = nullptr;
    std::string file_;
};

// The pictures of a bitmap button, in order: the first shows the button's
// start sequence 0, the second sequence 1 (the pressed state of a
// two-state button). Owns its pictures.
class VBitMaps : public VObject {
    V_DECLARE_CLASS(VBitMaps)
public:
    VBitMaps() = default;
    ~VBitMaps() override;
    VBitMaps(const VBitMaps &) = delete;
    VBitMaps &operator=(const VBitMaps &) = delete;
    void add(VBitMap *picture) { pictures_.push_back(picture); }
    int count() const { return int(pictures_.size()); }
    // Picture i, or the first when there is no i (null when empty).
    VBitMap *at(int i) const;
    // The size of the first picture.
    void sizeOfImage(int *w, int *h) const;

private:
    std::vector<VBitMap *> pictures_;
};

class VRscArchiver : public VObject {
    V_DECLARE_CLASS(VRscArchiver)
public:
    VRscArchiver() = default;
    explicit VRscArchiver(const char *path) : path_(path ? path : "") {}
    // Mode 2 reads. False when the file cannot be read or is malformed
    // (error() says where).
    bool open(int mode = 2);
    void close() { entries_.clear(), open_ = false; }
    // A dialog entry fills `into` (a VDialog) with its frame and controls,
    // buttons bound to the named call-backs of into's class, and answers it.
    // A bitmap entry answers a new VBitMap of its first picture when `cls`
    // is VBitMapCls, else a new VBitMaps of all its pictures. Null when
    // there is no such entry.
    VObject *getObject(const VString &name, VObject *into, VClass *cls, VWindow *parent, int flag = 0);
    const std::string &error() const { return error_; }

private:
    struct Control {
        std::string cls, name, call, text;
        VFrame frame;
        long style = 0;
    };
    struct Entry {
        bool bitmap = false;
        VFrame frame;
        std::string title;
        std::vector<Control> controls;
        std::vector<std::vector<std::string>> pictures;
    };
    std::string path_, error_;
    std::map<std::string, Entry> entries_;
    bool open_ = false;
};

extern VClass VIconCls, VBitMapCls, VBitMapsCls, VRscArchiverCls;
