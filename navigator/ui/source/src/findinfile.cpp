// The find-in-files window.
#include "navsource/findinfile.h"

#include "navsource/fifline.h"

#include <appdb/appdb.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/listwarn.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/pleasewait.h>
#include <navwidgets/tbars.h>
#include <views/vstring.h>

#include <algorithm>
#include <cstring>
#include <memory>

extern VClass InfoCls;
V_DEFINE_CLASS(FindInFileInfo, Info)

namespace {
constexpr const char *kSection = "Find In File Information";
enum { MenuActions, MenuFind, MenuPopup, MenuFileActions, MenuFilePopup };
}  // namespace

// The pattern is joined on after gsprintf, so a percent sign in it is never read as a format
// directive there. If the format is absent or gsprintf yields null, the bare kind text is used.
// Pattern "foo" with 3 hits in 2 files ends the title with "(foo: 3 matches found in 2 file(s))".
std::string FindInFileInfo::title_for(const char *pattern, int hits, int files)
{
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");
    std::string kind = listwin::text(0, "FIFLIST_TITLE");
    std::unique_ptr<VString> t(format ? VGString::gsprintf(format, kind.c_str()) : nullptr);
    std::string p = pattern ? pattern : "";
    // Caps the pattern's share of the title at 900 bytes; the counts come after it and so are
    // never cut here.
    if (p.size() > 900)
        p.resize(900);
    return (t ? std::string(t->gets()) : kind) + " (" + p + ": " + std::to_string(hits) + " matches found in " +
           std::to_string(files) + " file(s))";
}

FindInFileInfo::FindInFileInfo() = default;

// Rows follow the order of the Menu enum, because popupAt() picks a menu by that number. The
// action rows use the nonpopup_ methods, which first take the selected line; the popup rows call
// editfile and file directly, since list_popup() has already set the line.
const VizoMenuMethods &FindInFileInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(FindInFileInfo, nonpopup_editfile), menuMethod(FindInFileInfo, nonpopup_file)},
        {menuMethod(FindInFileInfo, list_find), menuMethod(FindInFileInfo, list_repeat_find)},
        {menuMethod(FindInFileInfo, editfile), menuMethod(FindInFileInfo, file)},
        {menuMethod(FindInFileInfo, nonpopup_file)},
        {menuMethod(FindInFileInfo, file)},
    };
    return table;
}

// Takes ownership of hits: the destructor or a later grep_changed() deletes them. The initialiser
// list sets fifs before the body runs, and hit_lines() needs it to work out the width before the
// list box exists.
FindInFileInfo::FindInFileInfo(const char *pattern, ApdFIFPosns *hits, DisplayMgr *mgr,
                               std::function<void(FindInFileInfo *)> closed)
    : Info(nullptr, mgr, OwnerFindInFileInfo), fifs(hits), dm(mgr), closed_(std::move(closed))
{
    tell = listwin::warning_box(this);
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    // As wide as its hits need: each begins with the file's full path.
    widen_for_lines(kSection, hit_lines(), &x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(title_for(pattern, fifs ? fifs->count() : 0, fifs ? fifs->countFiles() : 0).c_str());
    menus = new VizoMenuCollection("fifinfj", this, menuMethods());
    toolbar = new JFIFVToolBar;
    toolbar->frame = VFrame(0, 0, w, 30);
    toolbar->setup_data();
    toolbar->create(this);
    toolbar->bind(this, {{"EditBtn", methodOf(FindInFileInfo, nonpopup_editfile)},
                         {"XRefFileListBtn", methodOf(FindInFileInfo, nonpopup_file)}});
    // Toolbar and filter box take 30 pixels each. With h = 400 the list covers 30 to 370 and the
    // filter box starts at 370.
    create_listbox(nullptr, mgr, 30, w, h - 60, 0, OwnerFindInFileInfo);
    // File names in UTF-8 shown in the list font's letters; the lines read
    // back stay the names on disk.
    list->showNamesInLatin1(true);
    filterbox = create_filterbox("Find in Files", "", this, methodOf(FindInFileInfo, grep_changed), 0, h - 30, w, 0,
                                 list);
    do_attachments();
    list->uponClick(this, nullptr, methodOf(FindInFileInfo, nonpopup_editfile));
    // Updates are held back while the lines go in, so the list is not redrawn for each one.
    list->hide_updates(1);
    fill_listbox();
    list->hide_updates(0);
    list->allow_popup_menu(this, OwnerFindInFileInfo);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
}

// Only an instance with a list box has a size worth saving and hits to delete.
FindInFileInfo::~FindInFileInfo()
{
    if (!list)
        return;   // the registry's empty instance
    savesize();
    delete fifs;
}

void FindInFileInfo::getsize(int *x, int *y, int *w, int *h) { listwin::getsize(kSection, x, y, w, h); }

void FindInFileInfo::savesize() { listwin::savesize(this, kSection, true); }

// Closing the window takes the same route as the menu's exit, so closed_ is told either way;
// deletion is left to deleteLater().
bool FindInFileInfo::close()
{
    exit(nullptr);
    return false;
}

void FindInFileInfo::exit(VMenuItem *)
{
    // Told before deletion is requested, so the receiver still gets a usable pointer. The test
    // matters because calling an empty std::function throws.
    if (closed_)
        closed_(this);
    deleteLater();
}

// Line i describes hit i. editfile() and file() use the list's line number directly as an index
// into fifs, so no hit may be skipped or reordered here.
std::vector<std::string> FindInFileInfo::hit_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; fifs && i < fifs->count(); ++i) {
        Sp<ApdFIFPosn> &hit = fifs->fif(i);
        // The found line whole, NUL bytes among it included.
        const GString *found = hit->found();
        // A narrow string carries its own byte count, so embedded NULs survive. Wide or absent
        // text goes through strFound() and is measured with strlen, or counts as length 0 when
        // null.
        bool counted = found && !found->is_wide();
        const char *text = counted ? static_cast<const char *>(found->data()) : hit->strFound();
        size_t length = counted ? size_t(found->bytes()) : text ? strlen(text) : 0;
        lines.push_back(fif_list_line(hit->file()->name(), hit->line(), text, length));
    }
    return lines;
}

void FindInFileInfo::fill_listbox()
{
    std::vector<std::string> lines = hit_lines();
    if (!lines.empty())
        list->expand_strTable(int(lines.size()));
    for (std::string &line : lines)
        list->appendString(line.data(), 0);
    list->set_to_top();
}

// Returns null for kQuietSearch files or fewer, so short searches show no wait window. Otherwise
// the caller owns the window and must keep the pointer for as long as the search runs.
std::unique_ptr<PleaseWait> search_wait(VWindow *parent, int files, const char *pattern)
{
    if (files <= kQuietSearch)
        return nullptr;
    GString text;
    text.gsprintf(GStringTables::GetGString(1, "FIND_WAIT_TXT"), files, pattern);
    auto wait = centred_wait(parent, text.text() ? text.text() : pattern);
    wait->tick();
    return wait;
}

// Searches again, but only in the files of the current hits, so successive patterns narrow the set
// of files. Returns 1 when the list was replaced; on 0 the old hits, title and lines all stay as
// they were.
long FindInFileInfo::grep_changed(VObject &typed)
{
    std::string pattern = static_cast<VString &>(typed).gets();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!fifs || !fifs->count() || !db)
        return 0;
    EggTimerPeriod busy;
    // The files of the hits, each once (the hits come sorted by file).
    auto *files = new ApdFiles(fifs->countFiles());
    // Comparing with the previous hit is enough only because of the sorting. Hits in a.c, a.c, b.c
    // put a.c in slot 0, skip the second, and put b.c in slot 1, matching the countFiles() used
    // for the size.
    for (int i = 0, n = 0; i < fifs->count(); ++i)
        if (i == 0 || strcmp(fifs->fif(i)->file()->name(), fifs->fif(i - 1)->file()->name()) != 0)
            files->set(fifs->fif(i)->file(), n++);
    std::unique_ptr<PleaseWait> wait = pattern.empty() ? nullptr : search_wait(this, files->count(), pattern.c_str());
    ApdFIFPosns *hits = pattern.empty() ? nullptr : db->ApdGrepFiles(pattern.c_str(), files);
    delete files;
    if (!pattern.empty() && !hits)
        return 0;   // an invalid pattern: the engine's error told why
    // An empty pattern also arrives here, with null hits, and gets the same message as a search
    // that found nothing. The wait window is dropped first so that it does not stay up beside the
    // message.
    if (!hits || !hits->count()) {
        delete hits;
        wait.reset();
        tell(listwin::message("NO_MATCHING_FILES_FOR_GREP"));
        return 0;
    }
    setTitle(title_for(pattern.c_str(), hits->count(), hits->countFiles()).c_str());
    // The old hits go only once a non-empty replacement is in hand. The list must then be refilled
    // at once, as its line numbers index fifs.
    delete fifs;
    fifs = hits;
    list->hide_updates(1);
    list->clearList();
    fill_listbox();
    list->hide_updates(0);
    return 1;
}

// Works on popup_line, which the caller must have set. The range check covers a line left over
// from a longer list, since a new search can shorten fifs.
long FindInFileInfo::editfile(VObject &)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!fifs || popup_line < 0 || popup_line >= fifs->count() || !db || !dm)
        return 0;
    Sp<ApdFIFPosn> &hit = fifs->fif(popup_line);
    const char *name = db->ApdGetFullFileName(hit->file());
    if (!name || !*name)
        return 0;
    std::string file = name;   // the link's buffer is reused
    dm->edit_source_file(file.c_str(), hit->line());
    return 1;
}

long FindInFileInfo::file(VObject &)
{
    if (!fifs || popup_line < 0 || popup_line >= fifs->count())
        return 0;
    if (!dm)
        return 0;
    // The application's file list, brought up (opened when it is closed)
    // with the hit's file selected.
    EggTimerPeriod busy;
    dm->showfile(fifs->fif(popup_line)->file().id());
    return 1;
}

// Lets toolbar and menu commands share the popup's methods: the selected line is copied into
// popup_line, then the command runs as if chosen from the popup. With nothing selected the user is
// told and the command is not run.
long FindInFileInfo::on_selected(VObject &o, long (FindInFileInfo::*command)(VObject &))
{
    int line = list->selectedIndex();
    if (line < 0) {
        tell(listwin::message("NO_FILE_SELECTED_MSG"));
        return 0;
    }
    set_popup_line(line);
    return (this->*command)(o);
}

long FindInFileInfo::nonpopup_editfile(VObject &o) { return on_selected(o, &FindInFileInfo::editfile); }
long FindInFileInfo::nonpopup_file(VObject &o) { return on_selected(o, &FindInFileInfo::file); }

void FindInFileInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!menus || !fifs || line < 0 || line >= fifs->count())
        return;
    // Recorded before the menu opens, because the chosen command reads popup_line to find its hit.
    set_popup_line(line);
    menus->popupAt(MenuPopup, sx, sy);
}
