/*
 * Provides small pictures, either copied from a bitmap or loaded by name along a colon-separated
 * search path. A name that gives no loadable picture becomes a plain square in the icon's colour.
 * Without a display no picture is made, and pixmap() and sizeOfImage() then answer 0.
 */
#include "views/vrsc.h"
#include "views/vdraw.h"
#include "views/vnotifier.h"

#include <unistd.h>

V_DEFINE_CLASS(VIcon, VObject)

namespace {
std::string &searchPath()
{
    static std::string dirs = ".:/usr/include/X11/bitmaps";
    return dirs;
}

// The side of the plain square shown for a name without a picture.
constexpr int kPlainSide = 16;
}  // namespace

void VIcon::setSearchPath(const char *dirs) { searchPath() = dirs ? dirs : ""; }

// A name with a slash is tested as it stands, without the path or an added ".xbm". A bare "foo" is
// tried as "./foo", then "./foo.xbm", before the next directory.
std::string VIcon::findFile(const char *name)
{
    if (!name || !*name)
        return "";
    std::string n = name;
    if (n.find('/') != std::string::npos)
        return access(name, R_OK) == 0 ? n : "";
    const std::string &dirs = searchPath();
    for (size_t from = 0; from <= dirs.size();) {
        size_t end = dirs.find(':', from);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(from, end - from);
        // At the last directory this passes dirs.size(), which ends the loop.
        from = end + 1;
        if (dir.empty())
            continue;
        for (const char *ext : {"", ".xbm"}) {
            std::string path = dir + "/" + n + ext;
            if (access(path.c_str(), R_OK) == 0)
                return path;
        }
    }
    return "";
}

VIcon::VIcon(VBitMap *bitmap)
{
    int w = 0, h = 0;
    if (!bitmap || !notifier.display() || !bitmap->pixmap())
        return;
    bitmap->sizeOfImage(&w, &h);
    // A copy, so the icon does not depend on how long the caller's bitmap lives.
    picture_ = new VBitMap(w, h);
    picture_->copy(*bitmap);
}

VIcon::VIcon(const char *name, const VColor &colour)
{
    if (!notifier.display())
        return;
    file_ = findFile(name);
    picture_ = new VBitMap();
    if (!file_.empty() && picture_->load(file_.c_str(), colour, VColor::predefined(7)))
        return;
    file_.clear();
    delete picture_;
    // 16 * 16 / 8 = 32 bytes with every bit set.
    const std::string solid(kPlainSide * kPlainSide / 8, '\xff');
    picture_ = new VBitMap(solid.data(), kPlainSide, kPlainSide, colour, colour);
}

VIcon::~VIcon() { delete picture_; }

Pixmap VIcon::pixmap() { return picture_ ? picture_->pixmap() : 0; }

void VIcon::sizeOfImage(int *w, int *h) const
{
    *w = *h = 0;
    if (picture_)
        picture_->sizeOfImage(w, h);
}
