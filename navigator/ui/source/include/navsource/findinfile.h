// The find-in-files window: the hits of a search in the project's files,
// one line a hit ("file (line): text", see fifline.h), the editor at a
// hit's line, the hit's file in the file list, and a further search in the
// files that had hits, which replaces the hits in the same window. The
// file list window that searches opens it and keeps it.
#pragma once

#include <navinfo/info.h>
#include <navlists/listwindows.h>
#include <navviews/menus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ApdFIFPosns;
class DisplayMgr;
class PleaseWait;

// A search in more files than this shows the please-wait dialog.
constexpr int kQuietSearch = 20;
// The please-wait dialog over `parent` for a search of `files` files for
// the pattern (none for a search of kQuietSearch files or fewer); it goes
// when the pointer is dropped.
std::unique_ptr<PleaseWait> search_wait(VWindow *parent, int files, const char *pattern);

class FindInFileInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(FindInFileInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    FindInFileInfo();
    // Takes the hits over; `closed` is called when the window manager
    // closes it (the opener deletes it).
    FindInFileInfo(const char *pattern, ApdFIFPosns *hits, DisplayMgr *dm,
                   std::function<void(FindInFileInfo *)> closed);
    ~FindInFileInfo() override;
    bool close() override;
    void exit(VMenuItem *item) override;

    void fill_listbox();
    // The list's lines of the hits: "file (line): text".
    std::vector<std::string> hit_lines();
    // The "Find in Files" box: a search in the files of the current hits.
    long grep_changed(VObject &pattern);
    long editfile(VObject &);
    long file(VObject &);
    long nonpopup_editfile(VObject &);
    long nonpopup_file(VObject &);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    static void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    // " (<pattern>: <n> matches found in <m> file(s))" after the title,
    // the pattern cut to its first 900 characters.
    static std::string title_for(const char *pattern, int hits, int files);

    ApdFIFPosns *fifs = nullptr;
    DisplayMgr *dm = nullptr;
    listwin::Tell tell;

private:
    long on_selected(VObject &o, long (FindInFileInfo::*command)(VObject &));
    std::function<void(FindInFileInfo *)> closed_;
};

extern VClass FindInFileInfoCls;
