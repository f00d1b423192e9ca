// The find-in-files window on the fixture project parsed by the real
// kstrndb, with the hits the file list's search hands it: its lines and
// title against grep -n -F on the same files, a search typed into its
// "Find in Files" box narrowed to the files that had hits, a search that
// finds nothing keeping the hits, the editor at a hit's line, and the
// window manager's close.
#include "listwindows_gui.h"
#include "drawn.h"

#include <navsource/fifline.h>
#include <navsource/fileinfo.h>
#include <navsource/findinfile.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>

#include <Xm/Xm.h>

#include <sstream>
#include <tuple>

namespace {

using Hit = std::tuple<std::string, int, std::string>;

std::string base_name(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// What grep finds: each hit's file by its own name, line and text.
std::set<Hit> grep_hits(const std::string &pattern, const std::vector<std::string> &paths)
{
    std::string command = "grep -n -F -H -e '" + pattern + "'";
    for (const std::string &p : paths)
        command += " '" + p + "'";
    std::istringstream out(pipeOutput(command));
    std::set<Hit> hits;
    for (std::string l; std::getline(out, l);) {
        size_t a = l.find(':'), b = l.find(':', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            hits.insert({base_name(l.substr(0, a)), std::stoi(l.substr(a + 1, b - a - 1)), l.substr(b + 1)});
    }
    return hits;
}

// The window's lines as hits, read back through the line format.
std::set<Hit> shown_hits(FindInFileInfo *w)
{
    std::set<Hit> out;
    for (const std::string &l : lines(w->list)) {
        size_t open = l.find(" ("), close = l.find("): ");
        out.insert({base_name(l.substr(0, open)), std::stoi(l.substr(open + 2, close - open - 2)), l.substr(close + 3)});
    }
    return out;
}

std::string title_of(VWindow *w)
{
    char *t = nullptr;
    XtVaGetValues(w->outer(), XmNtitle, &t, NULL);
    return t ? t : "";
}

}  // namespace

using FindInFilesGui = ListWindowsGui;

TEST_F(FindInFilesGui, HitsAsGrepFindsThemNarrowedAndClosedByTheWindowManager)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdFiles *files = db->ApdGetFiles("*");
    ASSERT_TRUE(files && files->count() >= 3);
    std::vector<std::string> paths;
    for (int i = 0; i < files->count(); ++i)
        paths.push_back(db->ApdGetFullFileName(files->file(i)));
    // The search as the file list makes it, over every file.
    ApdFIFPosns *hits = db->ApdGrepFiles("Palette", files);
    delete files;
    ASSERT_NE(hits, nullptr);
    bool closed = false;
    auto *w = new FindInFileInfo("Palette", hits, mgr_.get(), [&](FindInFileInfo *) { closed = true; });
    w->tell = [this](const std::string &t) { told_.push_back(t); };
    w->show();
    ASSERT_TRUE(waitFor([&] { return viewable(w->list->widget()); }));
    waitFor(kitgui::caughtUp);

    std::set<Hit> grep = grep_hits("Palette", paths);
    ASSERT_GE(grep.size(), 2u);
    EXPECT_EQ(shown_hits(w), grep);
    std::set<std::string> hit_files;
    for (const Hit &h : grep)
        hit_files.insert(std::get<0>(h));
    std::string tail = " (Palette: " + std::to_string(grep.size()) + " matches found in " +
                       std::to_string(hit_files.size()) + " file(s))";
    std::string title = title_of(w);
    EXPECT_EQ(title.substr(title.size() - std::min(title.size(), tail.size())), tail) << title;
    shot("findinfiles");

    // A further search, typed into the "Find in Files" box, looks only in
    // the files that had hits.
    typeInto(w->filterbox->filter_field, "int", true);
    std::vector<std::string> hit_paths;
    for (const std::string &p : paths)
        if (hit_files.count(base_name(p)))
            hit_paths.push_back(p);
    std::set<Hit> narrowed = grep_hits("int", hit_paths);
    ASSERT_TRUE(waitFor([&] { return shown_hits(w) == narrowed; })) << lines(w->list).size();
    EXPECT_NE(grep_hits("int", paths), narrowed);   // another file holds "int" too
    EXPECT_NE(title_of(w).find(" (int: " + std::to_string(narrowed.size()) + " matches"), std::string::npos);
    shot("findinfiles-narrowed");
    // A search that finds nothing keeps the hits and says so.
    typeInto(w->filterbox->filter_field, "nowhere_at_all", true);
    ASSERT_TRUE(waitFor([&] { return !told_.empty(); }));
    EXPECT_EQ(told_.back(), "No file holds the text");
    EXPECT_EQ(shown_hits(w), narrowed);

    // A double click on a hit: the editor at its line.
    Position px, py;
    XtTranslateCoords(w->list->widget(), 20, 8, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(waitFor([&] { return host_.edits.size() == 1; }));
    int selected = w->list->selectedIndex();
    ASSERT_GE(selected, 0);
    std::string hit = lines(w->list)[size_t(selected)];
    EXPECT_EQ(host_.edits[0].second, std::stoi(hit.substr(hit.find(" (") + 2)));
    EXPECT_EQ(base_name(host_.edits[0].first), base_name(hit.substr(0, hit.find(" ("))));
    EXPECT_EQ(host_.edits[0].first[0], '/') << "the editor gets the file's full name";

    // Show in file list on the selected hit: the application's file list
    // opens with the hit's file selected.
    register_file_list();
    press(w->toolbar, "XRefFileListBtn");
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 1; }));
    auto *fl = static_cast<FileInfo *>(mgr_->view(kViewFileList, 0)->window());
    ASSERT_TRUE(waitFor([&] { return viewable(fl->list->widget()) && fl->list->selectedIndex() >= 0; }));
    EXPECT_EQ(base_name(lines(fl->list)[size_t(fl->list->selectedIndex())]), base_name(hit.substr(0, hit.find(" ("))));
    waitFor(kitgui::caughtUp);
    shot("findinfiles-show-in-file-list");
    wmClose(fl->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 0; }));

    // The window manager's close tells the opener; the window goes.
    wmClose(w->outer());
    ASSERT_TRUE(waitFor([&] { return closed; }));
}
