/*
 * Gives a view its icon picture and a translated icon name. setIconForView() opens the archive,
 * takes the picture, sets the icon and closes the archive again. The picture is the same for each
 * kind; the kind only chooses the name, in its full form under the Motif window manager and in its
 * short form otherwise.
 */
#include "navwidgets/icons.h"

#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>

#include <string>

Icons *view_icons = nullptr;

namespace {
const char IconsVrfFile[] = "icons.vrf";
// Icon kinds 1-24; 0 and any other number is the main window.
const char *const kKinds[] = {
    "KSTRNVIEW",   "CLASSVIEW",   "CREATIONVIEW", "REFERENCEVIEW", "ORDEREDVIEW",  "MESSAGEVIEW",
    "STACKVIEW",   "FULLSTACKVIEW", "SOURCEVIEW", "FILTERVIEW",    "CLASSLIST",    "FILELIST",
    "MODULELIST",  "FILTEREDITOR", "ACTIVITYSET", "METHODLIST",    "OBJECTLIST",   "DATAMEMBERS",
    "DATABROWSER", "CLUSTERLIST", "CLUSTERVIEW",  "REPORTVIEW",    "PROJECTVIEW",  "SYMBOLLIST",
    "CALLTREEVIEW",
};
// Kind 3 with "_SHORTICON_TXT" looks up "REFERENCEVIEW_SHORTICON_TXT". A missing translation gives
// an empty string, not null, and the caller deletes the result.
VString *named(int kind, const char *form)
{
    int k = kind >= 1 && kind <= 24 ? kind : 0;
    std::string key = std::string(kKinds[k]) + form;
    const char *t = kit_translation(key.c_str());
    return new VString(t ? t : "");
}
}  // namespace

Icons::Icons()
{
    if (Widget top = notifier.topLevel())
        motif_wm = XmIsMotifWMRunning(top);
    archiver = new VRscArchiver(fullpath_for_res(IconsVrfFile));
}

Icons::~Icons()
{
    close_file();
    delete archiver;
}

int Icons::open_file()
{
    open_ = archiver->open(2);
    if (!open_)
        cannot_access_archive(fullpath_for_res(IconsVrfFile));
    return open_ ? 1 : 0;
}

void Icons::close_file()
{
    // The flag makes a second close do nothing, so the destructor can call this at any time.
    if (open_)
        archiver->close();
    open_ = false;
}

VString *Icons::full_icon_name(int kind) { return named(kind, "_FULLICON_TXT"); }
VString *Icons::short_icon_name(int kind) { return named(kind, "_SHORTICON_TXT"); }
VString *Icons::icon_name(int kind) { return motif_wm ? full_icon_name(kind) : short_icon_name(kind); }

void Icons::setIconForView(VAppView *view, int kind)
{
    if (!view || !open_file())
        return;
    auto *picture = static_cast<VBitMap *>(archiver->getObject(VString("Kstrn"), nullptr, &VBitMapCls, nullptr));
    if (picture && picture->pixmap()) {
        VIcon icon(picture);
        VString *name = icon_name(kind);
        view->setAppIcon(icon, name->gets());
        delete name;
    }
    // Reached without a usable picture too, so that the archive is closed whenever it was opened.
    delete picture;
    close_file();
}
