// The main tool bar's buttons bound to the main window, and the tool bar
// moved through the main window's states.
#include "navmain/mainview.h"

#include <navwidgets/cbars.h>

#include <cstdlib>

// Turns clicks on the tool bar into calls on the main window, and keeps the buttons in step with
// the views that are open. The constructor walks a table of button names and attaches a handler of
// this class to each button found; the handler passes the click on to MainView. In the other
// direction the *_set_state methods go through toggle, which flips the button and the matching
// entry in down. Since these are flips and not assignments, each must be called once per change.
V_DEFINE_CLASS(MainControl, VObject)

namespace {

// One row for each button: the name it is looked up by, and the handlers for the ordinary and the
// right click. A null right handler leaves the right click unbound.
struct Binding {
    const char *button;
    method click;
    method right;
    bool make;   // bound only where the tool bar has a make button
};

// Only the six buttons that stand for a view have a right click, which goes to the raise method
// for that view. A new button needs a row here and a handler below.
const Binding kBindings[] = {
    {"NewProjectBtn", methodOf(MainControl, newProject), nullptr, false},
    {"OpenProjectBtn", methodOf(MainControl, openProject), nullptr, false},
    {"CloseProjectBtn", methodOf(MainControl, closeProject), nullptr, false},
    {"EditProjectBtn", methodOf(MainControl, editProject), nullptr, false},
    {"MakeBtn", methodOf(MainControl, make), nullptr, true},
    {"EditBtn", methodOf(MainControl, edit), nullptr, false},
    {"PrefsBtn", methodOf(MainControl, prefs), nullptr, false},
    {"ClassListBtn", methodOf(MainControl, classList), methodOf(MainControl, raiseClassList), false},
    {"ClassViewBtn", methodOf(MainControl, classBrowser), methodOf(MainControl, raiseClassDisplay), false},
    {"FuncBtn", methodOf(MainControl, functionList), methodOf(MainControl, raiseFunctionList), false},
    {"FuncTreeBtn", methodOf(MainControl, functionCalltree), methodOf(MainControl, raiseFunctionCallTree), false},
    {"ModuleListBtn", methodOf(MainControl, moduleList), methodOf(MainControl, raiseModuleList), false},
    {"FilesBtn", methodOf(MainControl, fileList), methodOf(MainControl, raiseFileList), false},
};

// The MainView methods shared with the menus want a VObject reference; the handlers give them this
// one object instead of the one they received.
VObject &none()
{
    static VObject o;
    return o;
}

}  // namespace

// Both pointers are kept even when the early return leaves every button unbound, so the other
// methods test the tool bar again for themselves.
MainControl::MainControl(MainView *view, ControlBars *bars) : main_view(view), control_bars(bars)
{
    if (!bars || !bars->toolbar || !bars->rsfile)
        return;
    // Any value of ZORVAN_BASE, even an empty one, leaves the make button unbound; MainView's
    // constructor tests the same variable before it enables some File menu entries.
    bool withMake = getenv("ZORVAN_BASE") == nullptr;
    for (const Binding &b : kBindings)
        if (!b.make || withMake)
            if (LToolBarButton *button = bars->toolbar->button(b.button))
                button->set_callback(this, b.click);
    // This pass does not look at make, which is enough while no row marked make has a right
    // handler; one added there would be bound regardless of ZORVAN_BASE.
    for (const Binding &b : kBindings)
        if (b.right)
            if (LToolBarButton *button = bars->toolbar->button(b.button))
                button->set_right_callback(this, b.right);
}

void MainControl::set_state(MainState state)
{
    if (control_bars && control_bars->toolbar)
        control_bars->toolbar->set_state(state);
}

// Called by fast_load before the load request is sent.
void MainControl::loading()
{
    close_state();
    if (!control_bars || !control_bars->toolbar)
        return;
    // Comes after close_state so that these four end up disabled whatever state that call gave
    // them.
    for (const char *name : {"NewProjectBtn", "OpenProjectBtn", "EditBtn", "PrefsBtn"})
        if (LToolBarButton *b = control_bars->toolbar->button(name))
            b->set_enabled(0);
}

// Flips the button and the flag independently: the flag changes even when there is no tool bar or
// no such button. From 0, one call makes down[flag] 1 and a second makes it 0 again. A flag of 0
// or more must be a valid index into down; a negative one records nothing.
void MainControl::toggle(const char *button, int flag)
{
    if (button && control_bars && control_bars->toolbar)
        if (LToolBarButton *b = control_bars->toolbar->button(button))
            b->toggle();
    if (flag >= 0)
        down[flag] = !down[flag];
}

void MainControl::class_button_set_state() { toggle("ClassViewBtn", ClassView); }
void MainControl::modulelist_button_set_state() { toggle("ModuleListBtn", ModuleList); }
void MainControl::functionlist_button_set_state() { toggle("FuncBtn", FunctionList); }
void MainControl::classlist_button_set_state() { toggle("ClassListBtn", ClassList); }
void MainControl::filelist_button_set_state() { toggle("FilesBtn", FileList); }
void MainControl::functiontree_button_set_state() { toggle("FuncTreeBtn", FunctionTree); }
// The null name skips the button lookup, so only the flag changes.
void MainControl::clusterview_button_set_state() { toggle(nullptr, Clusters); }
// The reverse case: -1 flips the button and leaves down alone.
void MainControl::prefs_button_set_state() { toggle("PrefsBtn", -1); }
void MainControl::clusterlist_set_state() { toggle("", ClusterList); }
void MainControl::filterview_set_state() { toggle("", FilterFiles); }
void MainControl::filterreport_set_state() { toggle("", FilterReport); }

// The comma drops MainView's own result, so this handler and those below return 1 even where the
// operation returned 0.
long MainControl::newProject(VObject &) { return main_view->new_project(none()), 1; }
long MainControl::openProject(VObject &) { return main_view->open_project(none()), 1; }
// Calls close_this_project directly with its two numbers, where the File menu goes through
// close_project.
long MainControl::closeProject(VObject &) { return main_view->close_this_project(1, 0), 1; }
long MainControl::editProject(VObject &) { return main_view->edit_project(none()), 1; }
long MainControl::make(VObject &) { return main_view->make(none()), 1; }
long MainControl::edit(VObject &) { return main_view->edit(none()), 1; }
long MainControl::prefs(VObject &) { return main_view->prefs(none()), 1; }
long MainControl::classList(VObject &) { return main_view->class_list(none()), 1; }
long MainControl::classBrowser(VObject &) { return main_view->class_browser(none()), 1; }
long MainControl::functionList(VObject &) { return main_view->function_list(none()), 1; }
long MainControl::functionCalltree(VObject &) { return main_view->function_calltree(none()), 1; }
long MainControl::moduleList(VObject &) { return main_view->module_list(none()), 1; }
long MainControl::fileList(VObject &) { return main_view->file_list(none()), 1; }
// The right-click handlers from here on bear the same names as the MainView methods they call, so
// main_view-> is what keeps them from calling themselves.
long MainControl::raiseClassList(VObject &) { return main_view->raiseClassList(none()), 1; }
long MainControl::raiseClassDisplay(VObject &) { return main_view->raiseClassDisplay(none()), 1; }
long MainControl::raiseFunctionList(VObject &) { return main_view->raiseFunctionList(none()), 1; }
long MainControl::raiseFunctionCallTree(VObject &) { return main_view->raiseFunctionCallTree(none()), 1; }
long MainControl::raiseModuleList(VObject &) { return main_view->raiseModuleList(none()), 1; }
long MainControl::raiseFileList(VObject &) { return main_view->raiseFileList(none()), 1; }
