#include "views/vrsc.h"
#include "views/vdialog.h"
#include "views/vnotifier.h"
#include "views/vdraw.h"

#include <X11/IntrinsicP.h>
#include <X11/xpm.h>

#include <cstring>
#include <fstream>
#include <sstream>

V_DEFINE_CLASS(VBitMap, VObject)
V_DEFINE_CLASS(VRscArchiver, VObject)
V_DEFINE_CLASS(VBitMaps, VObject)

VBitMaps::~VBitMaps()
{
    for (VBitMap *p : pictures_)
        delete p;
}

VBitMap *VBitMaps::at(int i) const
{
    if (pictures_.empty())
        return nullptr;
    return i >= 0 && i < count() ? pictures_[size_t(i)] : pictures_.front();
}

void VBitMaps::sizeOfImage(int *w, int *h) const
{
    *w = *h = 0;
    if (VBitMap *p = at(0))
        p->sizeOfImage(w, h);
}

VBitMap::VBitMap(std::vector<std::string> xpm) : xpm_(std::move(xpm))
{
    // The size is the first two numbers of the values line.
    if (!xpm_.empty())
        sscanf(xpm_[0].c_str(), "%d %d", &w_, &h_);
}

VBitMap::~VBitMap() { clean(); }

void VBitMap::clean()
{
    if (Display *d = notifier.display()) {
        if (pixmap_)
            XFreePixmap(d, pixmap_);
        if (mask_)
            XFreePixmap(d, mask_);
    }
    pixmap_ = mask_ = 0;
}

namespace {
Pixmap newPixmap(Display *d, int w, int h)
{
    return XCreatePixmap(d, DefaultRootWindow(d), unsigned(w > 0 ? w : 1), unsigned(h > 0 ? h : 1),
                         unsigned(DefaultDepth(d, DefaultScreen(d))));
}

// A picture of the depth of the screen from a one-bit pixmap.
Pixmap twoColour(Display *d, Pixmap bits, int w, int h, VColor fg, VColor bg)
{
    fg.realize(), bg.realize();
    Pixmap p = newPixmap(d, w, h);
    GC gc = XCreateGC(d, p, 0, nullptr);
    XSetForeground(d, gc, fg.pixel());
    XSetBackground(d, gc, bg.pixel());
    XCopyPlane(d, bits, p, gc, 0, 0, unsigned(w), unsigned(h), 0, 0, 1);
    XFreeGC(d, gc);
    return p;
}
}  // namespace

VBitMap::VBitMap(int w, int h) : w_(w), h_(h)
{
    Display *d = notifier.display();
    if (!d)
        return;
    pixmap_ = newPixmap(d, w, h);
    GC gc = XCreateGC(d, pixmap_, 0, nullptr);
    XSetForeground(d, gc, WhitePixel(d, DefaultScreen(d)));
    XFillRectangle(d, pixmap_, gc, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(d, gc);
}

VBitMap::VBitMap(const char *bits, int w, int h, const VColor &fg, const VColor &bg) : w_(w), h_(h)
{
    Display *d = notifier.display();
    if (!d || !bits)
        return;
    Pixmap b = XCreateBitmapFromData(d, DefaultRootWindow(d), bits, unsigned(w), unsigned(h));
    pixmap_ = twoColour(d, b, w, h, fg, bg);
    XFreePixmap(d, b);
}

bool VBitMap::load(const char *path, const VColor &fg, const VColor &bg)
{
    Display *d = notifier.display();
    if (!d || !path)
        return false;
    unsigned w = 0, h = 0;
    int hx, hy;
    Pixmap b = 0;
    if (XReadBitmapFile(d, DefaultRootWindow(d), path, &w, &h, &b, &hx, &hy) != BitmapSuccess)
        return false;
    clean();
    xpm_.clear();
    w_ = int(w), h_ = int(h);
    pixmap_ = twoColour(d, b, w_, h_, fg, bg);
    XFreePixmap(d, b);
    return true;
}

bool VBitMap::copy(VBitMap &from, int x, int y, bool andWith)
{
    Display *d = notifier.display();
    Pixmap src = from.pixmap(), dst = pixmap();
    if (!d || !src || !dst)
        return false;
    GC gc = XCreateGC(d, dst, 0, nullptr);
    XSetFunction(d, gc, andWith ? GXand : GXcopy);
    XCopyArea(d, src, dst, gc, 0, 0, unsigned(from.w_), unsigned(from.h_), x, y);
    XFreeGC(d, gc);
    return true;
}

bool VBitMap::capture(VWindow *window)
{
    Display *d = notifier.display();
    Widget w = window ? window->eventWidget() : nullptr;
    if (!d || !w || !XtIsRealized(w))
        return false;
    clean();
    xpm_.clear();
    w_ = w->core.width, h_ = w->core.height;
    pixmap_ = newPixmap(d, w_, h_);
    GC gc = XCreateGC(d, pixmap_, 0, nullptr);
    // Children's windows included, as the screen shows them.
    XSetSubwindowMode(d, gc, IncludeInferiors);
    XCopyArea(d, XtWindow(w), pixmap_, gc, 0, 0, unsigned(w_), unsigned(h_), 0, 0);
    XFreeGC(d, gc);
    return true;
}

void VBitMap::sizeOfImage(int *w, int *h) const { *w = w_, *h = h_; }

Pixmap VBitMap::pixmap()
{
    Display *d = notifier.display();
    if (pixmap_ || !d || xpm_.empty())
        return pixmap_;
    std::vector<char *> lines;
    for (auto &l : xpm_)
        lines.push_back(const_cast<char *>(l.c_str()));
    XpmAttributes a{};
    if (XpmCreatePixmapFromData(d, DefaultRootWindow(d), lines.data(), &pixmap_, &mask_, &a) != XpmSuccess)
        pixmap_ = mask_ = 0;
    return pixmap_;
}

void VBitMap::draw(Window w, int x, int y)
{
    Display *d = notifier.display();
    if (!pixmap() || !w)
        return;
    GC gc = XCreateGC(d, w, 0, nullptr);
    XCopyArea(d, pixmap_, w, gc, 0, 0, w_, h_, x, y);
    XFreeGC(d, gc);
}

namespace {

// Splits a line into words; "..." is one word (with \" and \\ inside).
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (isspace(static_cast<unsigned char>(line[i]))) {
            i++;
            continue;
        }
        std::string w;
        if (line[i] == '"') {
            for (i++; i < line.size() && line[i] != '"'; i++) {
                if (line[i] == '\\' && i + 1 < line.size())
                    i++;
                w += line[i];
            }
            i++;
        } else {
            while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

long styleOf(const std::string &names, bool *ok)
{
    static const struct {
        const char *name;
        long bit;
    } styles[] = {{"Default", StyleDefault},        {"Border", StyleBorder},
                  {"Caption", StyleCaption},        {"CloseBox", StyleCloseBox},
                  {"ModalBorder", StyleModalBorder}, {"Hidden", StyleHidden},
                  {"Horizontal", StyleHorizontal},  {"AutoToggle", StyleAutoToggle},
                  {"Center", StyleCenter},          {"DefaultButton", StyleDefaultButton},
                  {"NoAutoDefault", StyleNoAutoDefault}};
    long s = 0;
    std::stringstream in(names);
    std::string one;
    while (std::getline(in, one, '|')) {
        bool found = false;
        for (auto &st : styles)
            if (one == st.name)
                s |= st.bit, found = true;
        if (!found)
            *ok = false;
    }
    return s;
}

bool frameOf(const std::vector<std::string> &w, size_t at, VFrame *f)
{
    if (w.size() < at + 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; i++) {
        char *end;
        v[i] = static_cast<int>(strtol(w[at + i].c_str(), &end, 10));
        if (*end || w[at + i].empty())
            return false;
    }
    *f = VFrame(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace

bool VRscArchiver::open(int mode)
{
    entries_.clear();
    open_ = false;
    if (mode != 2) {
        error_ = "only reading is supported";
        return false;
    }
    std::ifstream in(path_);
    if (!in) {
        error_ = path_ + ": cannot be read";
        return false;
    }
    std::string line;
    int lineNo = 0;
    Entry *cur = nullptr;
    auto fail = [&](const std::string &why) {
        error_ = path_ + ":" + std::to_string(lineNo) + ": " + why;
        entries_.clear();
        return false;
    };
    while (std::getline(in, line)) {
        lineNo++;
        if (cur && cur->bitmap) {
            // XPM lines are kept as the quoted strings of the C form.
            if (line == "end") {
                cur = nullptr;
                continue;
            }
            // Each C array starts a picture of the entry's sequence.
            if (line.find("static char") != std::string::npos || cur->pictures.empty())
                cur->pictures.emplace_back();
            size_t a = line.find('"'), b = line.rfind('"');
            if (a != std::string::npos && b > a)
                cur->pictures.back().push_back(line.substr(a + 1, b - a - 1));
            continue;
        }
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "dialog") {
            if (cur || w.size() < 6)
                return fail("dialog NAME X Y W H [\"TITLE\"] expected");
            cur = &entries_[w[1]];
            *cur = Entry();
            if (!frameOf(w, 2, &cur->frame))
                return fail("bad frame");
            if (w.size() > 6)
                cur->title = w[6];
        } else if (w[0] == "bitmap") {
            if (cur || w.size() != 2)
                return fail("bitmap NAME expected");
            cur = &entries_[w[1]];
            *cur = Entry();
            cur->bitmap = true;
        } else if (w[0] == "end") {
            if (!cur)
                return fail("end without dialog");
            cur = nullptr;
        } else if (w[0] == "control") {
            if (!cur || w.size() < 7)
                return fail("control CLASS NAME X Y W H [style S] [call NAME] [text \"T\"] expected");
            Control c;
            c.cls = w[1];
            c.name = w[2];
            if (!frameOf(w, 3, &c.frame))
                return fail("bad frame");
            for (size_t i = 7; i < w.size(); i += 2) {
                if (i + 1 >= w.size())
                    return fail("value missing after " + w[i]);
                bool ok = true;
                if (w[i] == "style")
                    c.style = styleOf(w[i + 1], &ok);
                else if (w[i] == "call")
                    c.call = w[i + 1];
                else if (w[i] == "text")
                    c.text = w[i + 1];
                else
                    ok = false;
                if (!ok)
                    return fail("unknown " + w[i] + " " + w[i + 1]);
            }
            cur->controls.push_back(c);
        } else {
            return fail("unknown line " + w[0]);
        }
    }
    if (cur)
        return fail("end missing");
    open_ = true;
    return true;
}

VObject *VRscArchiver::getObject(const VString &name, VObject *into, VClass *cls, VWindow *parent, int)
{
    auto it = entries_.find(name.gets());
    if (!open_ || it == entries_.end())
        return nullptr;
    const Entry &e = it->second;
    if (e.bitmap) {
        std::vector<std::vector<std::string>> pictures;
        for (auto &p : e.pictures)
            if (!p.empty())
                pictures.push_back(p);
        if (cls == &VBitMapCls)
            return new VBitMap(pictures.empty() ? std::vector<std::string>() : pictures.front());
        auto *maps = new VBitMaps;
        for (auto &p : pictures)
            maps->add(new VBitMap(p));
        return maps;
    }
    auto *d = dynamic_cast<VDialog *>(into);
    if (!d)
        return nullptr;
    d->fillFromArchive(e.frame, parent);
    for (const Control &c : e.controls) {
        VControl *ctl = nullptr;
        const char *txt = c.text.c_str();
        if (c.cls == "VButton")
            ctl = new VButton(c.frame, d, c.name.c_str(), c.style, txt);
        else if (c.cls == "VTextBox")
            ctl = new VTextBox(c.frame, d, c.name.c_str(), c.style, txt);
        else if (c.cls == "VEditLine")
            ctl = new VEditLine(c.frame, d, c.name.c_str(), c.style);
        else if (c.cls == "VCheckBox")
            ctl = new VCheckBox(c.frame, d, c.name.c_str(), c.style, txt);
        else if (c.cls == "VRadioButton")
            ctl = new VRadioButton(c.frame, d, c.name.c_str(), c.style, txt);
        else if (c.cls == "VComboBox")
            ctl = new VComboBox(c.frame, d, c.name.c_str(), c.style);
        else if (c.cls == "VListBox")
            ctl = new VListBox(c.frame, d, c.name.c_str(), c.style);
        method m = nullptr;
        if (ctl && !c.call.empty() && d->iam()->findMethod(c.call.c_str(), &m))
            ctl->uponClick(d, m);
    }
    if (!e.title.empty())
        d->setTitle(e.title.c_str());
    return d;
}
