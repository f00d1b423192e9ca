// The Display menu's project views, their tool-bar buttons and the Cluster
// View (which has none). Each
// entry is a toggle on the display manager: the tool bar's button-down
// flag says whether the view is open, the toggle opens or closes it, sets
// the entry's check mark and then flips the button, so that flag, button,
// check mark and view always agree. A view closed from its own window (or
// by the window manager) comes back through the same toggle.
#include "navmain/mainview.h"

#include <navwidgets/panel.h>

#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>

#include <optional>

namespace {

constexpr int kDisplayMenu = 1;

struct Toggle {
    int entry;                            // the Display menu's entry
    DisplayViewKind kind;
    int flag;                             // MainControl::down index
    void (MainControl::*button)();
};

const Toggle kToggles[] = {
    {0, kViewClassList, MainControl::ClassList, &MainControl::classlist_button_set_state},
    {1, kViewClass, MainControl::ClassView, &MainControl::class_button_set_state},
    {2, kViewFunctionList, MainControl::FunctionList, &MainControl::functionlist_button_set_state},
    {3, kViewCallTree, MainControl::FunctionTree, &MainControl::functiontree_button_set_state},
    {4, kViewModuleList, MainControl::ModuleList, &MainControl::modulelist_button_set_state},
    {5, kViewFileList, MainControl::FileList, &MainControl::filelist_button_set_state},
    {6, kViewCluster, MainControl::Clusters, &MainControl::clusterview_button_set_state},
    {7, kViewClusterList, MainControl::ClusterList, &MainControl::clusterlist_set_state},
    {11, kViewFilter, MainControl::FilterFiles, &MainControl::filterview_set_state},
    {12, kViewFilterReport, MainControl::FilterReport, &MainControl::filterreport_set_state},
};

const Toggle *toggle_of(DisplayViewKind kind)
{
    for (const Toggle &t : kToggles)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

// A call tree opened without a function: every bit of the id set.
long long no_function = -1;

}  // namespace

bool MainView::view_open(DisplayViewKind kind) const
{
    const Toggle *t = toggle_of(kind);
    return t && main_control && main_control->down[t->flag];
}

void MainView::toggle_view(DisplayViewKind kind, void *function)
{
    const Toggle *t = toggle_of(kind);
    if (!t || !main_control || !displaymgr)
        return;
    bool open = main_control->down[t->flag] != 0;
    if (open) {
        displaymgr->close_kind(kind);
    } else {
        DisplayViewRequest request;
        if (kind == kViewFunctionList)
            request.pattern = "";   // every function
        if (kind == kViewCallTree)
            request.subject = function ? function : &no_function;
        // The Filter Files window is kept while hidden: shown again.
        if (kind == kViewFilter)
            displaymgr->filterview();
        // Beside the main window rather than over it, and over as little
        // of the other views as the screen leaves room for; a place the
        // user kept for the view stands. The class and function lists are
        // placed as they map, at the size they keep: they fill after that,
        // for seconds on a large program. The others once made: the Class
        // View, say, grows to its lattice after it maps.
        else {
            long mark = profile_place_mark();
            std::optional<navwidgets::BesideWhenMapped> beside;
            if (kind == kViewClassList || kind == kViewFunctionList)
                beside.emplace(this, [this] { return displaymgr->view_windows_besides(nullptr); });
            if (DisplayView *v = displaymgr->open(kind, request)) {
                if (!(beside && beside->taken()) && !profile_place_kept_since(mark))
                    navwidgets::place_beside(v->window(), this, displaymgr->view_windows_besides(v));
                displaymgr->place_clear(v);
            }
        }
    }
    if (menus)
        menus->check(kDisplayMenu, open ? 0 : 1, 1, t->entry);
    (main_control->*t->button)();
    // Listing every function may have borrowed the please-wait dialog.
    if (!open && kind == kViewFunctionList)
        end_WaitDialog();
}

bool MainView::project_view(DisplayViewKind kind) { return toggle_of(kind) != nullptr; }

long MainView::class_list(VObject &) { toggle_view(kViewClassList); return 0; }
long MainView::class_browser(VObject &) { toggle_view(kViewClass); return 0; }
long MainView::function_list(VObject &) { toggle_view(kViewFunctionList); return 0; }
long MainView::function_calltree(VObject &) { toggle_view(kViewCallTree); return 0; }
long MainView::module_list(VObject &) { toggle_view(kViewModuleList); return 0; }
long MainView::file_list(VObject &) { toggle_view(kViewFileList); return 0; }
long MainView::cluster_view(VObject &) { toggle_view(kViewCluster); return 0; }
long MainView::cluster_list(VObject &) { toggle_view(kViewClusterList); return 0; }
long MainView::program_filters(VObject &) { toggle_view(kViewFilter); return 0; }
long MainView::filter_report(VObject &) { toggle_view(kViewFilterReport); return 0; }

long MainView::raiseClassList(VObject &) { if (displaymgr) displaymgr->raise(kViewClassList); return 0; }
long MainView::raiseClassDisplay(VObject &) { if (displaymgr) displaymgr->raise(kViewClass); return 0; }
long MainView::raiseFunctionList(VObject &) { if (displaymgr) displaymgr->raise(kViewFunctionList); return 0; }
long MainView::raiseFunctionCallTree(VObject &) { if (displaymgr) displaymgr->raise(kViewCallTree); return 0; }
long MainView::raiseModuleList(VObject &) { if (displaymgr) displaymgr->raise(kViewModuleList); return 0; }
long MainView::raiseFileList(VObject &) { if (displaymgr) displaymgr->raise(kViewFileList); return 0; }

void MainView::bring_up_view(DisplayViewKind kind)
{
    if (!view_open(kind))
        toggle_view(kind);
}
