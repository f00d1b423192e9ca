/*
 * Pairs each window's menu method table with the menu description files that are read with it, and
 * checks the names of the one against the other. window_menu_tables holds the pairs and
 * check_menu_handler_names walks them, handing a row's files one by one to a single
 * VizoMenuNameCheck made from that row's method table. What the check finds goes to the fault
 * report, and the caller gets the number of lines written. A window whose menu changes its file or
 * its method table needs its row here changed too, or the check goes on reading the old pair.
 */
#include "navmain/menutables.h"

#include "navmain/mainview.h"

#include <navbase/fault.h>
#include <navcalltree/calltreeview.h>
#include <navcalltree/clusterinfo.h>
#include <navclasses/classview.h>
#include <navclasses/memberview.h>
#include <navfilters/filtereditor.h>
#include <navfilters/filterreport.h>
#include <navfilters/filterview.h>
#include <navfilters/wizardrules.h>
#include <navinfo/classinfo.h>
#include <navinfo/datainfo.h>
#include <navinfo/dataview.h>
#include <navinfo/methodinfo.h>
#include <navinfo/objectinfo.h>
#include <navinfo/symbolinfo.h>
#include <navmessages/msgview.h>
#include <navsource/fileinfo.h>
#include <navsource/findinfile.h>
#include <navsource/loadinfo.h>
#include <navsource/moduleinfo.h>
#include <navsource/sourceview.h>
#include <navviews/clusterview.h>
#include <navviews/objview.h>
#include <navviews/textwindow.h>
#include <navviews/treeview.h>
#include <prefs/projinfo.h>

// The vector is built on the first call and handed out by reference, so callers share one copy.
// AppClassView and ClassMemberFunctionView have two rows each, since their two description files
// go with different method tables.
const std::vector<WindowMenuTable> &window_menu_tables()
{
    // A table read with several files is listed once with all of them: an
    // entry is spare only when none of its files reaches it.
    static const std::vector<WindowMenuTable> tables = {
        {"MainView", {"mainvwj"}, &MainView::menuMethods},
        {"AppClassView", {"clasvwj"}, &AppClassView::menuMethods},
        {"AppClassView (older edition)", {"clasview"}, &AppClassView::vizoMenuMethods},
        {"ClassMemberFunctionView", {"clasmfvj"}, &ClassMemberFunctionView::menuMethods},
        {"ClassMemberFunctionView (older edition)", {"classmfv"}, &ClassMemberFunctionView::vizoMenuMethods},
        {"ClassInfo", {"clasinfj"}, &ClassInfo::menuMethods},
        {"DataInfo", {"dtainfj"}, &DataInfo::menuMethods},
        {"FindInFileInfo", {"fifinfj"}, &FindInFileInfo::menuMethods},
        {"FileInfo", {"fileinfj"}, &FileInfo::menuMethods},
        {"MethodInfo", {"methinfj"}, &MethodInfo::menuMethods},
        {"ModuleInfo", {"modinfj"}, &ModuleInfo::menuMethods},
        {"ProjectInfo", {"projinfj"}, &ProjectInfo::menuMethods},
        {"SymbolInfo", {"symbinfj"}, &SymbolInfo::menuMethods},
        {"ClusterInfo", {"clusinfo"}, &ClusterInfo::menuMethods},
        {"ObjectInfo", {"objinfo"}, &ObjectInfo::menuMethods},
        {"LoadInfo", {"loadinfo", "zrldinfo", "wrldinfo"}, &LoadInfo::menuMethods},
        {"CallTreeView", {"ctreej"}, &CallTreeView::menuMethods},
        {"MsgView (and StackView)", {"msgview", "omsgview", "stckview"}, &MsgView::menuMethods},
        {"SourceView", {"srcview", "ssrcview"}, &SourceView::menuMethods},
        {"ObjView", {"objview"}, &ObjView::menuMethods},
        {"TreeView", {"treeview"}, &TreeView::menuMethods},
        {"ClusterView", {"clusview"}, &ClusterView::menuMethods},
        {"TextWindow", {"textwind"}, &TextWindow::menuMethods},
        {"DataView", {"dataview"}, &DataView::menuMethods},
        {"FilterView", {"filtview"}, &FilterView::menuMethods},
        {"FilterBox", {"filtbox"}, &FilterBox::menuMethods},
        {"FilterReport", {"filtrept"}, &FilterReport::menuMethods},
        {"ActionsBox", {"actionbx"}, &ActionsBox::menuMethods},
        {"FWRDialog", {"fwrules"}, &FWRDialog::menuMethods},
    };
    return tables;
}

// Returns the number of problems reported, so 0 means that no row gave any.
int check_menu_handler_names()
{
    int written = 0;
    for (const WindowMenuTable &w : window_menu_tables()) {
        // One check object serves all files of the row and is made outside the file loop. For
        // LoadInfo it sees loadinfo, zrldinfo and wrldinfo in turn; a new object for each file
        // would take an entry used by only one of them as spare for the other two.
        VizoMenuNameCheck check(w.window, w.table());
        for (const char *file : w.files) {
            // Starts empty for each file, so that the problems of an earlier file are not reported
            // and counted again.
            std::vector<std::string> problems;
            check.check(menuDescriptionPath(file), problems);
            for (const std::string &p : problems) {
                // The problem text is passed as an argument and not as the format, so a percent
                // sign in it is printed as it stands.
                report_fault("menus", __LINE__, "%s", p.c_str());
                written++;
            }
        }
    }
    return written;
}
