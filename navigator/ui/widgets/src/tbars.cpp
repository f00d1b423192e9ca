/*
 * Builds the tool bars from static tables of button names, message keys and positions. MVToolBar
 * is the main bar in two editions: setup_data adds the buttons, create makes the bar and, for the
 * visualiser, a delay slider with its callbacks, and set_state then enables or disables buttons as
 * the program's state changes. The bars of the other windows are small subclasses of TableToolBar,
 * each bound to one table, and make_window_toolbar creates one from its class name. The delay and
 * its limits come from the profile, and change_delay writes the delay back.
 */
#include "navwidgets/tbars.h"
#include "navwidgets/cbars.h"
#include "navwidgets/rsfile.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>

#include <cstdlib>
#include <cstring>

namespace {

// One button of the main bar. The table holds message keys rather than the texts, which are looked
// up when the bar is set up.
struct MainButton {
    // altern is the key of a second tip and is null for a button that has just one.
    const char *name, *tip, *altern;
    // Position in pixels within the bar; toggles is passed on to b_add as it is.
    int x, y, toggles;
};

// The project tool bar of the navigator edition, one row; x with the make
// button (the buttons after it move one place left without it).
const MainButton kNavigatorButtons[] = {
    {"NewProjectBtn", "MAIN_NEWPROJECT_BTTN_MSG", nullptr, 4, 3, 0},
    {"OpenProjectBtn", "MAIN_OPENPROJECT_BTTN_MSG", nullptr, 37, 3, 0},
    {"CloseProjectBtn", "MAIN_CLOSEPROJECT_BTTN_MSG", nullptr, 70, 3, 0},
    {"EditProjectBtn", "MAIN_EDITPROJECT_BTTN_MSG", nullptr, 103, 3, 0},
    {"MakeBtn", "MAIN_MAKE_BTTN_MSG", nullptr, 136, 3, 0},
    {"EditBtn", "MAIN_EDIT_BTTN_MSG", nullptr, 169, 3, 0},
    {"PrefsBtn", "MAIN_PREFERENCES_BTTN_MSG", nullptr, 202, 3, 1},
    {"ClassListBtn", "MAIN_CLASSLIST_BTTN_MSG", nullptr, 235, 3, 1},
    {"ClassViewBtn", "MAIN_CLASSVIEW_BTTN_MSG", nullptr, 268, 3, 1},
    {"FuncBtn", "MAIN_FUNCTIONLIST_BTTN_MSG", nullptr, 301, 3, 1},
    {"FuncTreeBtn", "MAIN_FUNCTIONTREE_BTTN_MSG", nullptr, 334, 3, 1},
    {"ModuleListBtn", "MAIN_MODULELIST_BTTN_MSG", nullptr, 367, 3, 1},
    {"FilesBtn", "MAIN_FILELIST_BTTN_MSG", nullptr, 400, 3, 1},
};

// The run-control tool bar of the visualiser edition, two rows.
const MainButton kVisualiserButtons[] = {
    {"LoadBtn", "MAIN_LOAD_BTTN_MSG", "MAIN_MLOAD_BTTN_MSG", 4, 7, 0},
    {"UnloadBtn", "MAIN_UNLOAD_BTTN_MSG", "MAIN_MUNLOAD_BTTN_MSG", 4, 41, 0},
    {"PauseBtn", "MAIN_PAUSE_BTTN_MSG", "MAIN_RPAUSE_BTTN_MSG", 70, 7, 0},
    {"RunBtn", "MAIN_START_BTTN_MSG", "MAIN_RSTART_BTTN_MSG", 70, 7, 0},
    {"MStepBtn", "MAIN_STEP_BTTN_MSG", "MAIN_RSTEP_BTTN_MSG", 103, 7, 0},
    {"StopBtn", "MAIN_TERM_BTTN_MSG", "MAIN_RTERM_BTTN_MSG", 136, 7, 0},
    {"RefBtn", "MAIN_REFERENCEVIEW_BTTN_MSG", nullptr, 176, 7, 1},
    {"CreationBtn", "MAIN_CREATIONVIEW_BTTN_MSG", nullptr, 209, 7, 1},
    {"ObjectBtn", "MAIN_ORDEREDVIEW_BTTN_MSG", nullptr, 242, 7, 1},
    {"ClassViewBtn", "MAIN_CLASSVIEW_BTTN_MSG", nullptr, 275, 7, 1},
    {"ClusterViewBtn", "MAIN_CLUSTERVIEW_BTTN_MSG", nullptr, 308, 7, 1},
    {"StackBtn", "MAIN_STACKVIEW_BTTN_MSG", nullptr, 341, 7, 1},
    {"MessageBtn", "MAIN_MESSAGEVIEW_BTTN_MSG", nullptr, 374, 7, 1},
    {"SourceBtn", "MAIN_SOURCEVIEW_BTTN_MSG", nullptr, 407, 7, 1},
    {"ModuleListBtn", "MAIN_MODULELIST_BTTN_MSG", nullptr, 176, 41, 1},
    {"ActivitySetBtn", "MAIN_ACTIVITYSET_BTTN_MSG", nullptr, 209, 41, 1},
    {"DynamicFBtn", "MAIN_DYNAMICFILTER_BTTN_MSG", nullptr, 242, 41, 1},
    {"ClassListBtn", "MAIN_CLASSLIST_BTTN_MSG", nullptr, 275, 41, 1},
    {"ClusterListBtn", "MAIN_CLUSTERLIST_BTTN_MSG", nullptr, 308, 41, 1},
    {"FullStackBtn", "MAIN_FULLSTACKVIEW_BTTN_MSG", nullptr, 341, 41, 1},
    {"FuncBtn", "MAIN_FUNCTIONLIST_BTTN_MSG", nullptr, 374, 41, 1},
    {"PrefsBtn", "MAIN_PREFERENCES_BTTN_MSG", nullptr, 407, 41, 1},
    {"RangeBtn", "MAIN_DELAY_BTTN_MSG", nullptr, 46, 7, 0},
    {"RibbonBtn", "MAIN_OPTIONS_BTTN_MSG", nullptr, 46, 21, 0},
    {"StatusBarBtn", "MAIN_STATUS_BTTN_MSG", nullptr, 46, 35, 0},
    {"RSLedBtn", "MAIN_INDICATOR_BTTN_MSG", nullptr, 70, 41, 0},
};

// Button lists of the state table, each ended by "".
#define NAV_INITIAL "CloseProjectBtn", "EditProjectBtn", "ClassListBtn", "ClassViewBtn", "FuncBtn", "FuncTreeBtn", \
                    "ModuleListBtn", "FilesBtn"
// Expands to bare arguments without the closing "", so a call can add more names after it but must
// end the list itself. MainInitial and MainUnload share it, and a button added here changes both.
#define VIS_INITIAL "UnloadBtn", "RunBtn", "MStepBtn", "PauseBtn", "StopBtn", "FullStackBtn", "SourceBtn", \
                    "ClassViewBtn", "DynamicFBtn", "ModuleListBtn", "FuncBtn", "ClassListBtn", "ActivitySetBtn", \
                    "ClusterViewBtn", "ClusterListBtn"

// Reads a number from the Delay section of the profile. A value that does not start with a number
// counts as 0, because that is what atoi returns for it.
int profileDelay(const char *key, const char *def)
{
    char text[33];
    profile_string("Delay", key, def, text, sizeof text);
    return atoi(text);
}

}  // namespace

MVToolBar::MVToolBar(int navigator_, const char *base_dir_) : navigator(navigator_), base_dir(base_dir_)
{
    // The navigator edition has no slider, so it reads no delay settings. The other methods tell
    // the editions apart by this same flag.
    if (!navigator) {
        // A placeholder: setup_data fills in the real position, and create needs it from there.
        slider_frame = new VFrame(0, 0, 0, 0);
        delay = profileDelay("value", "0");
        minimum = profileDelay("minimum", "0");
        maximum = profileDelay("maximum", "500");
    }
}

MVToolBar::~MVToolBar() { delete slider_frame; }

void MVToolBar::setup_data()
{
    // One row of buttons needs a height of 38, the visualiser's two rows need 76.
    frame = VFrame(0, 0, 360, navigator ? 38 : 76);
    if (navigator) {
        // The make button appears only when no base directory was given.
        bool make = base_dir == nullptr;
        for (const MainButton &b : kNavigatorButtons) {
            bool isMake = strcmp(b.name, "MakeBtn") == 0;
            if (isMake && !make)
                continue;
            // Without the make button, the ones to its right move up by one column of 33 pixels:
            // EditBtn goes from 169 to 136, the place left free, and FilesBtn from 400 to 367.
            // Buttons left of it stay where they are. The 136 must stay equal to the x of MakeBtn
            // in the table.
            int x = !make && b.x > 136 ? b.x - 33 : b.x;
            b_add(b.name, table_text(2, b.tip), x, b.y, b.toggles);
        }
    } else {
        // Passes null on for a button without a second tip instead of looking up a null key.
        for (const MainButton &b : kVisualiserButtons)
            b_add(b.name, table_text(2, b.tip), b.altern ? table_text(2, b.altern) : nullptr, b.x, b.y, b.toggles);
        *slider_frame = VFrame(70, 46, 97, 10);
        // Kept until create, where the slider that shows it as its tip is made.
        slider_caption = table_string(2, "MAIN_SLIDERCAPTION_BTTN_MSG");
    }
    // The base class does its part after all the buttons have been added, in the same order as in
    // TableToolBar.
    LToolBar::setup_data();
}

void MVToolBar::create(VWindow *parent_)
{
    parent = parent_;
    // Has to come first, since the slider below is placed inside the toolbar that this makes.
    LToolBar::create(parent);
    if (!navigator) {
        // Uses the frame that setup_data filled in, so by this point setup_data must have run; the
        // frame from the constructor has no size.
        slider = new LVScrollBar(*slider_frame, toolbar);
        slider->tracking(true);
        slider->tip = slider_caption;
        // The range is set before the position, so that the position is not checked against limits
        // the slider had before.
        set_scrollbar_range();
        set_scrollbar_posn(minimum);
        // Without control bars the slider and buttons still appear, but nothing is hooked up to
        // them here.
        if (controlbars) {
            slider->uponChange(controlbars->callbacks, methodOf(MVCallBacks, set_delay));
            // button() is tested for null here and below, so a button missing from the bar is
            // passed over.
            if (LToolBarButton *b = button("RangeBtn"))
                b->set_callback(controlbars->callbacks, methodOf(MVCallBacks, set_range));
            if (LToolBarButton *b = button("RibbonBtn"))
                b->set_callback(controlbars->callbacks, methodOf(MVCallBacks, toggle_ribbon));
            if (LToolBarButton *b = button("StatusBarBtn"))
                b->set_callback(controlbars->callbacks, methodOf(MVCallBacks, toggle_statusbar));
        }
    }
    // Comes last because it works on the buttons of the finished bar. In this state the ribbons
    // are left alone.
    set_state(MainInitial);
}

void MVToolBar::set_scrollbar_range()
{
    // The maximum goes first, then the minimum. With the default limits of 0 and 500 the last two
    // arguments, a hundredth and a tenth of the range, are 5 and 50.
    if (slider)
        slider->setValues(maximum, minimum, (maximum - minimum) / 100, (maximum - minimum) / 10);
}

// Mirrors the delay within its limits. With limits of 50 and 250, a delay of 50 gives position
// 250, 250 gives 50, and the middle value 150 stays 150. Code that reads a delay back from the
// position has to mirror it in the same way.
void MVToolBar::set_scrollbar_posn(long d)
{
    // The slider runs backwards: its right end is the shortest delay.
    if (slider)
        slider->setPos(int(maximum - d + minimum));
}

// Takes a new delay, tells the hook if there is one, and saves it under the key the constructor
// reads, so that the next run starts with it. The slider is not moved from here.
void MVToolBar::change_delay(long d)
{
    delay = int(d);
    if (controlbars && controlbars->delay_hook)
        controlbars->delay_hook(delay);
    char text[32];
    snprintf(text, sizeof text, "%d", delay);
    profile_write("Delay", "value", text);
}

// Puts the bar into one of the Main states. Every button is first marked enabled, the case then
// marks the ones to disable, and the last call applies the marks together. A case must therefore
// list all the buttons it wants disabled, because nothing is carried over from the state before.
void MVToolBar::set_state(int state)
{
    set_all_buttons_next_state_enabled(1);
    MVRibbons *ribbons = controlbars ? controlbars->ribbons : nullptr;
    // Does nothing when there are no ribbons, so the cases need not check.
    auto setRibbons = [&](int on) {
        if (ribbons)
            ribbons->set_enabled(on);
    };
    // RunBtn and PauseBtn have the same place in the table, 70 by 7, so one is hidden whenever the
    // other is shown. This only swaps them; whether they are enabled is up to the lists below.
    auto showRun = [&](bool run) {
        if (LToolBarButton *b = button("RunBtn"))
            run ? b->show() : b->hide();
        if (LToolBarButton *b = button("PauseBtn"))
            run ? b->hide() : b->show();
    };
    switch (state) {
    // The state create sets. MakeBtn is not part of NAV_INITIAL and is added by hand, here and in
    // MainClose.
    case MainInitial:
        if (navigator) {
            set_buttons_next_state_disabled(NAV_INITIAL, "MakeBtn", "");
        } else {
            set_buttons_next_state_disabled(VIS_INITIAL, "");
            showRun(true);
        }
        break;
    // UnloadBtn, RunBtn and MStepBtn become usable, as they are in VIS_INITIAL but not in this
    // list.
    case MainLoad:
        set_buttons_next_state_disabled("LoadBtn", "StopBtn", "PauseBtn", "FullStackBtn", "SourceBtn", "");
        setRibbons(1);
        break;
    // The list of MainLoad with UnloadBtn added to it.
    case MainAttach:
        set_buttons_next_state_disabled("LoadBtn", "UnloadBtn", "StopBtn", "PauseBtn", "FullStackBtn", "SourceBtn", "");
        setRibbons(1);
        break;
    // FullStackBtn and SourceBtn stay enabled here, unlike after MainLoad.
    case MainLoadCore:
        set_buttons_next_state_disabled("LoadBtn", "RefBtn", "CreationBtn", "ObjectBtn", "MessageBtn", "StackBtn", "");
        setRibbons(1);
        break;
    // Disables the same set as at the start, so LoadBtn is enabled again.
    case MainUnload:
        set_buttons_next_state_disabled(VIS_INITIAL, "");
        break;
    // Turns off all but four of the visualiser's buttons: PauseBtn, RangeBtn, RibbonBtn and
    // StatusBarBtn are left out of the list and stay enabled. A new visualiser button has to be
    // added here unless it may be used during a run.
    case MainRun:
        set_buttons_next_state_disabled("LoadBtn", "UnloadBtn", "RunBtn", "MStepBtn", "StopBtn", "RSLedBtn", "RefBtn",
                                        "CreationBtn", "ObjectBtn", "MessageBtn", "StackBtn", "FullStackBtn",
                                        "SourceBtn", "ClassViewBtn", "DynamicFBtn", "ModuleListBtn", "FuncBtn",
                                        "ClassListBtn", "ActivitySetBtn", "PrefsBtn", "ClusterViewBtn",
                                        "ClusterListBtn", "");
        // The one state that disables the ribbons.
        setRibbons(0);
        showRun(false);
        break;
    // StopBtn, the stack and the source buttons are usable here, and RunBtn takes its place back
    // from PauseBtn.
    case MainHalt:
        set_buttons_next_state_disabled("LoadBtn", "PauseBtn", "");
        setRibbons(1);
        showRun(true);
        break;
    // StopBtn goes off as well, in contrast to MainHalt, while RunBtn and MStepBtn stay enabled.
    case MainTerm:
    case MainCompleted:
        set_buttons_next_state_disabled("LoadBtn", "PauseBtn", "StopBtn", "FullStackBtn", "SourceBtn", "");
        setRibbons(1);
        break;
    // This state and the next use buttons of the navigator edition. An open project disables
    // creating or opening another, and everything else on that bar is enabled.
    case MainOpen:
        set_buttons_next_state_disabled("NewProjectBtn", "OpenProjectBtn", "");
        break;
    // The same list as the navigator's in MainInitial, so closing a project brings back the bar's
    // first state.
    case MainClose:
        set_buttons_next_state_disabled(NAV_INITIAL, "MakeBtn", "");
        break;
    default:
        // No button has been marked disabled on this path, so after the report the call below
        // enables them all.
        report_fault("cbars", __LINE__, "unexpected mainstate of %d", state);
        break;
    }
    // Until this call the marks made above have only described the next state.
    set_all_buttons_next_state();
}

// The other windows' tool bars.

TableToolBar::TableToolBar(const char *name, const ToolBarEntry *entries, int n, bool autoPlace)
    : name_(name), entries_(entries), n_(n), auto_(autoPlace)
{
}

void TableToolBar::setup_data()
{
    // The archive stays open across the reads of all the pictures.
    RSFile *file = RSFiles::access(main_data_file);
    // Set before the first button is added, as it goes with the form of b_add used in the loop:
    // without positions when on, with x from the table and a fixed y of 1 when off.
    auto_place = auto_ ? 1 : 0;
    for (int i = 0; i < n_; i++) {
        const ToolBarEntry &e = entries_[i];
        // Only ShowParamsBtn has a second key in these tables; the other entries pass null.
        const GString *altern = e.altern ? table_text(2, e.altern) : nullptr;
        if (auto_)
            b_add(e.name, table_text(2, e.tip), altern, e.toggles);
        else
            b_add(e.name, table_text(2, e.tip), altern, e.x, 1, e.toggles);
    }
    // Done while the archive is still held, so it must stay ahead of the release below.
    LToolBar::setup_data();
    // Needed even if the archive could not be opened, since access counts a holder in that case
    // too.
    RSFiles::deaccess(file);
}

namespace {
// An entry with x 0 for the bars that place their buttons themselves. In a table with fixed
// positions it would put the button at the left edge.
#define E(name, tip) {name, tip, nullptr, 0, 0}
// An entry with its own x, for the tables registered below with false. The columns are mostly 31
// pixels apart: 2, 33, 64 and so on.
#define F(name, tip, x) {name, tip, nullptr, x, 0}
const ToolBarEntry kSV[] = {E("SVStepBtn", "SOURCE_STEP_BTTN_MSG"), E("SVRunInBtn", "SOURCE_RUNIN_BTTN_MSG"),
                            E("SVRunOutBtn", "SOURCE_RUNOUT_BTTN_MSG"), E("SVRmBpsBtn", "SOURCE_RMBPS_BTTN_MSG"),
                            E("SVUpStackBtn", "SOURCE_UPSTACK_BTTN_MSG"), E("SVDnStackBtn", "SOURCE_DNSTACK_BTTN_MSG"),
                            E("SVCurrPosnBtn", "SOURCE_CURPOSN_BTTN_MSG")};
const ToolBarEntry kPSV[] = {E("SVRmBpsBtn", "SOURCE_RMBPS_BTTN_MSG")};
// Button names are shared between tables while the tip keys differ: the EXV names come back for
// modules, classes and functions, each time with a tip of their own.
const ToolBarEntry kDLLV[] = {E("EXVExAllBtn", "DLLS_EXALL_BTTN_MSG"), E("EXVInAllBtn", "DLLS_INALL_BTTN_MSG"),
                              E("EXVExSelBtn", "DLLS_EXSEL_BTTN_MSG"), E("EXVInSelBtn", "DLLS_INSEL_BTTN_MSG"),
                              E("DLLVAddDLLs", "DLLS_ADDVTB_BTTN_MSG")};
// OKVOkBtn starts 50 pixels after the first button instead of 31, which leaves a gap before the OK
// and Cancel pair.
const ToolBarEntry kFLEV[] = {F("DLLVAddDLLs", "MODULES_ADDVTB_BTTN_MSG", 2), F("OKVOkBtn", "OK_BTTN_MSG", 52),
                              F("OKVCancelBtn", "CANCEL_BTTN_MSG", 83)};
const ToolBarEntry kMSV[] = {E("EXVExAllBtn", "MODULES_EXALL_BTTN_MSG"), E("EXVInAllBtn", "MODULES_INALL_BTTN_MSG"),
                             E("EXVExSelBtn", "MODULES_EXSEL_BTTN_MSG"), E("EXVInSelBtn", "MODULES_INSEL_BTTN_MSG")};
// The last entry is written out in full because it has toggles set, and the macros always give 0.
const ToolBarEntry kMLV[] = {E("EXVExAllBtn", "MODULES_EXALL_BTTN_MSG"), E("EXVInAllBtn", "MODULES_INALL_BTTN_MSG"),
                             E("EXVExSelBtn", "MODULES_EXSEL_BTTN_MSG"), E("EXVInSelBtn", "MODULES_INSEL_BTTN_MSG"),
                             E("EXVREBtn", "MODULES_RE_BTTN_MSG"), {"FilesBtn", "MODULES_FILELIST_BTTN_MSG", nullptr, 0, 1}};
const ToolBarEntry kJMLV[] = {E("EditBtn", "MODULE_EDIT_BTTN_MSG"), E("SubFilesBtn", "MODULE_FILELIST_BTTN_MSG"),
                              E("SubFuncBtn", "MODULE_FUNCTIONLIST_BTTN_MSG"), E("SymbEnumBtn", "MODULE_ENUM_BTTN_MSG"),
                              E("SymbConstBtn", "MODULE_CONST_BTTN_MSG"), E("SymbMacroBtn", "MODULE_MACRO_BTTN_MSG")};
const ToolBarEntry kCLV[] = {E("EXVExAllBtn", "CLASSES_EXALL_BTTN_MSG"), E("EXVInAllBtn", "CLASSES_INALL_BTTN_MSG"),
                             E("EXVExSelBtn", "CLASSES_EXSEL_BTTN_MSG"), E("EXVInSelBtn", "CLASSES_INSEL_BTTN_MSG"),
                             E("EXVREBtn", "CLASSES_RE_BTTN_MSG")};
const ToolBarEntry kJCLV[] = {F("EditBtn", "CLASS_EDIT_BTTN_MSG", 2), F("SubFuncBtn", "CLASS_FUNCTIONLIST_BTTN_MSG", 33),
                              F("SubDataBtn", "CLASS_DATAMEMBERS_BTTN_MSG", 64), F("SymbEnumBtn", "CLASS_ENUM_BTTN_MSG", 95),
                              F("SymbConstBtn", "CLASS_CONST_BTTN_MSG", 126),
                              F("XRefClassViewBtn", "XREF_CLASSVIEW_BTTN_MSG", 157),
                              F("XRefFileListBtn", "XREF_FILELIST_BTTN_MSG", 188),
                              {"PrefsBtn", "CLASSTREE_PREFERENCES_BTTN_MSG", nullptr, 219, 1}};
// The same as kJCLV except at 157, where LimitedClassViewBtn stands in place of XRefClassViewBtn.
// A change to the other columns usually belongs in both tables.
const ToolBarEntry kJCVV[] = {F("EditBtn", "CLASS_EDIT_BTTN_MSG", 2), F("SubFuncBtn", "CLASS_FUNCTIONLIST_BTTN_MSG", 33),
                              F("SubDataBtn", "CLASS_DATAMEMBERS_BTTN_MSG", 64), F("SymbEnumBtn", "CLASS_ENUM_BTTN_MSG", 95),
                              F("SymbConstBtn", "CLASS_CONST_BTTN_MSG", 126),
                              F("LimitedClassViewBtn", "LIMITED_CLASSVIEW_BTTN_MSG", 157),
                              F("XRefFileListBtn", "XREF_FILELIST_BTTN_MSG", 188),
                              {"PrefsBtn", "CLASSTREE_PREFERENCES_BTTN_MSG", nullptr, 219, 1}};
const ToolBarEntry kFLV[] = {E("EXVExAllBtn", "FUNCTIONS_EXALL_BTTN_MSG"), E("EXVInAllBtn", "FUNCTIONS_INALL_BTTN_MSG"),
                             E("EXVExSelBtn", "FUNCTIONS_EXSEL_BTTN_MSG"), E("EXVInSelBtn", "FUNCTIONS_INSEL_BTTN_MSG"),
                             E("EXVREBtn", "FUNCTIONS_RE_BTTN_MSG")};
const ToolBarEntry kJFLV[] = {F("EditBtn", "FUNCTION_EDIT_BTTN_MSG", 2), F("XRefFuncTreeBtn", "XREF_FUNCTIONTREE_BTTN_MSG", 33),
                              F("XRefClassViewBtn", "XREF_CLASSVIEW_BTTN_MSG", 64),
                              F("XRefFileListBtn", "XREF_FILELIST_BTTN_MSG", 95),
                              {"PrefsBtn", "FUNCTION_PREFERENCES_BTTN_MSG", nullptr, 126, 1}};
const ToolBarEntry kJFIV[] = {E("EditBtn", "FILE_EDIT_BTTN_MSG"), E("SubFuncBtn", "FILE_FUNCTIONLIST_BTTN_MSG"),
                              E("SymbEnumBtn", "FILE_ENUM_BTTN_MSG"), E("SymbConstBtn", "FILE_CONST_BTTN_MSG"),
                              E("SymbMacroBtn", "FILE_MACRO_BTTN_MSG")};
const ToolBarEntry kJFIFV[] = {E("EditBtn", "FILE_EDIT_BTTN_MSG"), E("XRefFileListBtn", "XREF_FILELIST_BTTN_MSG")};
const ToolBarEntry kDFV[] = {E("DFVNewBtn", "FILTER_NEW_BTTN_MSG"), E("DFVOpenBtn", "FILTER_OPEN_BTTN_MSG"),
                             E("DFVDirBtn", "FILTER_DIR_BTTN_MSG")};
const ToolBarEntry kOKV[] = {E("OKVOkBtn", "OK_BTTN_MSG"), E("OKVCancelBtn", "CANCEL_BTTN_MSG")};
// DLLVAddDLLs is also in kDLLV and kFLEV, here with a tip about directories.
const ToolBarEntry kPROJDIR[] = {F("DLLVAddDLLs", "DIRECTORY_ADDVTB_BTTN_MSG", 2),
                                 F("DLLVAddsDLLs", "DIRECTORIES_ADDVTB_BTTN_MSG", 33),
                                 F("DLLVDelDLLs", "DIRECTORY_DELVTB_BTTN_MSG", 64),
                                 F("DLLVMovDLLs", "DIRECTORY_MOVVTB_BTTN_MSG", 95),
                                 {"PrefsBtn", "PROJECT_PREFERENCES_BTTN_MSG", nullptr, 126, 1}};
const ToolBarEntry kPROJINCL[] = {F("IncPthVAdd", "INCLUDE_PATH_ADDVTB_BTTN_MSG", 2),
                                  F("IncPthVAdds", "INCLUDE_PATHS_ADDVTB_BTTN_MSG", 33),
                                  F("IncPthVDel", "INCLUDE_PATH_DELVTB_BTTN_MSG", 64),
                                  F("IncPthVMov", "INCLUDE_PATH_MOVVTB_BTTN_MSG", 95)};
const ToolBarEntry kSYMB[] = {E("EditBtn", "SYMBOL_EDIT_BTTN_MSG")};
// The longest of these tables: twelve buttons at 31 pixels each, so the last is at 2 + 11 * 31 =
// 343. A button put in the middle means moving every x after it.
const ToolBarEntry kJCTV[] = {F("EditBtn", "FUNCTION_EDIT_BTTN_MSG", 2), F("ShowCallsBtn", "SHOW_CALLS_BTTN_MSG", 33),
                              F("HideCallsBtn", "HIDE_CALLS_BTTN_MSG", 64), F("ShowCallersBtn", "SHOW_CALLERS_BTTN_MSG", 95),
                              F("HideCallersBtn", "HIDE_CALLERS_BTTN_MSG", 126),
                              {"ShowParamsBtn", "SHOW_PARAMETERS_BTTN_MSG", "HIDE_PARAMETERS_BTTN_MSG", 157, 0},
                              F("XRefClassViewBtn", "XREF_CLASSVIEW_BTTN_MSG", 188),
                              F("XRefFileListBtn", "XREF_FILELIST_BTTN_MSG", 219),
                              F("ClearAllCallBtn", "CLEAR_ALL_FUNCTIONS_BTTN_MSG", 250),
                              F("AddFuncCallBtn", "ADD_FUNCTION_BTTN_MSG", 281),
                              F("LimitedCallTreeBtn", "LIMITED_CALL_TREE_BTTN_MSG", 312),
                              {"PrefsBtn", "CALLTREE_PREFERENCES_BTTN_MSG", nullptr, 343, 1}};
const ToolBarEntry kJDTV[] = {E("EditBtn", "DATAMEMBER_EDIT_BTTN_MSG")};
#undef E
#undef F
}  // namespace

// Defines the constructor of one bar class. The class name becomes the bar's name, and the entries
// are counted at compile time, 7 for kSV, so a table can grow without a change here. That works
// only while the table is a true array and not a pointer.
#define NAV_TOOLBAR_DEF(cls, table, autoPlace) \
    cls::cls() : TableToolBar(#cls, table, int(sizeof table / sizeof table[0]), autoPlace) {}
// The last argument must suit the table: true for those written with E, whose x is 0, and false
// for those written with F.
NAV_TOOLBAR_DEF(SVToolBar, kSV, true)
NAV_TOOLBAR_DEF(PSVToolBar, kPSV, true)
NAV_TOOLBAR_DEF(DLLVToolBar, kDLLV, true)
NAV_TOOLBAR_DEF(FLEVToolBar, kFLEV, false)
NAV_TOOLBAR_DEF(MSVToolBar, kMSV, true)
NAV_TOOLBAR_DEF(MLVToolBar, kMLV, true)
NAV_TOOLBAR_DEF(JMLVToolBar, kJMLV, true)
NAV_TOOLBAR_DEF(CLVToolBar, kCLV, true)
NAV_TOOLBAR_DEF(JCLVToolBar, kJCLV, false)
NAV_TOOLBAR_DEF(JCVVToolBar, kJCVV, false)
NAV_TOOLBAR_DEF(FLVToolBar, kFLV, true)
NAV_TOOLBAR_DEF(JFLVToolBar, kJFLV, false)
NAV_TOOLBAR_DEF(JFIVToolBar, kJFIV, true)
NAV_TOOLBAR_DEF(JFIFVToolBar, kJFIFV, true)
NAV_TOOLBAR_DEF(DFVToolBar, kDFV, true)
NAV_TOOLBAR_DEF(OKVToolBar, kOKV, true)
NAV_TOOLBAR_DEF(PROJDIRToolBar, kPROJDIR, false)
NAV_TOOLBAR_DEF(PROJINCLToolBar, kPROJINCL, false)
NAV_TOOLBAR_DEF(SYMBToolBar, kSYMB, true)
NAV_TOOLBAR_DEF(JCTVToolBar, kJCTV, false)
NAV_TOOLBAR_DEF(JDTVToolBar, kJDTV, true)
#undef NAV_TOOLBAR_DEF

const char *const window_toolbar_names[21] = {
    "SVToolBar",   "PSVToolBar",  "DLLVToolBar",  "FLEVToolBar",  "MSVToolBar",     "MLVToolBar",      "JMLVToolBar",
    "CLVToolBar",  "JCLVToolBar", "JCVVToolBar",  "FLVToolBar",   "JFLVToolBar",    "JFIVToolBar",     "JFIFVToolBar",
    "DFVToolBar",  "OKVToolBar",  "PROJDIRToolBar", "PROJINCLToolBar", "SYMBToolBar", "JCTVToolBar", "JDTVToolBar"};

// Makes the bar whose class name is given, a new object on each call. The name must match exactly,
// including case, and null or an unknown name returns null.
LToolBar *make_window_toolbar(const char *name)
{
// Each use expands to a test and a return, so the list below is tried in order until a name
// matches.
#define MAKE(cls) \
    if (strcmp(name, #cls) == 0) \
        return new cls;
    // Has to come before the first comparison, because strcmp must not be given null.
    if (!name)
        return nullptr;
    // A new bar class needs an entry here besides its table and constructor line, and one in
    // window_toolbar_names, whose size is written out as 21.
    MAKE(SVToolBar) MAKE(PSVToolBar) MAKE(DLLVToolBar) MAKE(FLEVToolBar) MAKE(MSVToolBar) MAKE(MLVToolBar)
    MAKE(JMLVToolBar) MAKE(CLVToolBar) MAKE(JCLVToolBar) MAKE(JCVVToolBar) MAKE(FLVToolBar) MAKE(JFLVToolBar)
    MAKE(JFIVToolBar) MAKE(JFIFVToolBar) MAKE(DFVToolBar) MAKE(OKVToolBar) MAKE(PROJDIRToolBar)
    MAKE(PROJINCLToolBar) MAKE(SYMBToolBar) MAKE(JCTVToolBar) MAKE(JDTVToolBar)
#undef MAKE
    return nullptr;
}
