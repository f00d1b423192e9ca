// The call-tree canvas: the graph of a call-tree window (CallTreeGraph)
// on a scrolled canvas. The primary window's canvas starts empty; a
// secondary window's canvas is seeded from a function of another call
// tree and shows its calls and callers at once.
//
// The model half (settings, seeding, showing and hiding, preparing and
// laying out) lives in ctmodel.cpp and ctdisplay.cpp; drawing, the mouse,
// the keyboard pop-up and find live in ctdraw.cpp.
//
// The graph paints through its hooks: a canvas overrides redraw_display
// (CallTreeGraph::layout() places every node; vertical_offset() and
// extent() then give the shift and the drawing's 32-bit size),
// manageselected, redraw_node, hide_canvas/show_canvas,
// begin_wait/end_wait and forget (a node about to be deleted). Walk the
// graph by node_list() and each node's calls(), never by following calls
// down from the roots: in a graph of shared callees the paths multiply.
#pragma once

#include "navcalltree/ctgraph.h"

#include <model/apdfunc.h>
#include <navdisplay/vizodisplay.h>
#include <navwidgets/finddlg.h>
#include <navwidgets/refilter.h>

#include <functional>
#include <memory>
#include <string>

class CallTreePreferences;
class CallTreeView;
class DisplayMgr;
class VFont;

// Calls and callers from the engine's data model: the function records'
// lists for the pattern "*", kept per record by the model.
class ApdCallSource : public CallSource {
public:
    bool calls(long long id, std::vector<CtFunction> *out, bool *fetched) override;
    bool callers(long long id, std::vector<CtFunction> *out, bool *fetched) override;
    // A function record as the call tree names it.
    static CtFunction describe(ApdFunction *f, long long id);
    static CtFunction describe(Sp<ApdFunction> &f);
};

class CallTreeDisplay : public VizoDisplay, public CallTreeGraph, public TypeAheadTarget, public FindTarget {
    V_DECLARE_CLASS(CallTreeDisplay)
public:
    CallTreeDisplay();
    // The primary window's canvas: empty, settings of "CallTreeView".
    // `parent` is the view's window (the view itself).
    CallTreeDisplay(const VFrame &frame, VWindow *parent, CallTreeView *view, DisplayMgr *mgr);
    // A secondary window's canvas: settings of "SecondaryCallTreeView",
    // a copy of the function list (none stays none), seeded from `f` and
    // expanded by the configured levels of calls and callers.
    CallTreeDisplay(const VFrame &frame, VWindow *parent, CallTreeView *view, DisplayMgr *mgr, Sp<ApdFunction> f,
                    ApdFunctions *functions);
    ~CallTreeDisplay() override;

    // --- settings (ctdisplay.cpp) ---
    // The section of this canvas's kind.
    const char *section() const;
    void getsettings(const char *section);
    void savesettings(const char *section);

    // --- seeding (ctdisplay.cpp) ---
    // Makes f the root; `fresh` starts the window's first layout, else it
    // is added to the graph, which is laid out again.
    void set_function(Sp<ApdFunction> f, int fresh);
    // Selects f's node, adding f first when it is not in the graph.
    void showfunction(Sp<ApdFunction> f);
    // The node of a function record (by its id), or none.
    FDisplayObject *getobject(Sp<ApdFunction> f) const;
    using CallTreeGraph::getobject;
    void clear_all();
    // The selected node's function record (empty handle when none).
    Sp<ApdFunction> selected_function() const;

    // --- drawing, interaction, dialogs (ctdraw.cpp) ---
    void init_function();
    void get_functions(int initial);
    void add_function() { get_functions(0); }
    void preferences();
    void set_up_font();
    void show_parameters();
    void edit();
    void class_hierarchy();
    void file();
    void nonpopup_edit();
    void nonpopup_show_calls();
    void nonpopup_hide_calls();
    void nonpopup_show_callers();
    void nonpopup_hide_callers();
    void nonpopup_show_parameters();
    void nonpopup_class_hierarchy();
    void nonpopup_file();
    void selectfunction(FDisplayObject *node);
    // (node_at gives the node under a point of the drawing.)
    FDisplayObject *getobjectat(int x, int y) const;

    // Where a node's shadow box is drawn (drawing coordinates); the box
    // itself lies 2 pixels above and left of it.
    int drawX(const FDisplayObject *n) const { return n->x + kHorizontalOffset; }
    int drawY(const FDisplayObject *n) const { return n->y + vertical_offset(); }
    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override;
    void updateall() override;
    int mouseDn(int x, int y) override;
    int mouseDbl(int x, int y) override;
    int rmouseDn(int x, int y) override;
    int mouseMv(int x, int y, int buttons) override;
    int upHit() override { return vertical_keymove(-15), 1; }
    int downHit() override { return vertical_keymove(15), 1; }
    int leftHit() override { return horizontal_keymove(-10), 1; }
    int rightHit() override { return horizontal_keymove(10), 1; }
    // The keyboard's pop-up: Return opens the selected node's menu; from
    // the kit's pop-up key, a function chosen from the list first.
    int enterHit() override;
    int keyShiftCtrlHit(int k) override;
    int execute_rmouseDn(int x, int y, FDisplayObject *node);
    void popup(FDisplayObject *node);
    // The graph's hooks: painting, the busy cursor, the selection.
    void redraw_display(int show) override;
    void redraw_node(FDisplayObject *n) override;
    void hide_canvas() override;
    void show_canvas() override;
    void bring_into_view(FDisplayObject *from) override { bring_into_view(from, false); }
    // With `whole`, the node stays whole in view as long as every node
    // reached keeps some of its box in sight beside it.
    void bring_into_view(FDisplayObject *from, bool whole);
    void begin_wait() override;
    void end_wait() override;
    void manageselected(FDisplayObject *node) override;
    void forget(FDisplayObject *node) override;
    // Find by name: the nodes in graph order, the window's find box and
    // the Find command (a pattern on the name with its parameters). Find
    // opens the Find dialog over the canvas, whose searches come back
    // through find_string and repeat_find; Find again repeats the last
    // with the dialog's switches.
    int object_count() override { return int(node_list().size()); }
    const char *get_name(int index) override;
    void gotofound(const char *name, int index) override;
    void reset_find() override;
    void find();
    void repeat_find();
    void find_string(const char *text, int match_case, int whole_word) override;
    void repeat_find(const char *text, int match_case, int whole_word) override;
    FDisplayObject *search(int last, const char *text, int match_case, int whole_word);
    std::string find_text;
    int find_case = 0, find_whole = 0;
    ListFindDialog *find_dialog = nullptr;   // while the Find dialog is up
    int found_index = -1;
    FDisplayObject *found_node = nullptr;
    // The questions the commands put to the user: the kit's dialogs unless
    // a test answers for them. `choose_function` gives the chosen text
    // (false: cancelled), `tell` a warning.
    std::function<bool(ApdFunctions *list, std::string *text)> choose_function;
    std::function<void(const char *text)> tell;
    // Runs the preferences dialog (modal unless a test drives it).
    std::function<void(CallTreePreferences *)> run_preferences;
    std::unique_ptr<VFont> font_holder;
    // A warning through `tell`, else the error handler.
    void warn(const char *text);
    bool choose_with_dialog(std::string *text);

    DisplayMgr *displaymgr = nullptr;
    ApdFunctions *function_list = nullptr;   // owned
    CallTreeView *view = nullptr;
    int secondary = 0;
    int popup_x = 0, popup_y = 0;
    VFont *node_font = nullptr;
    ApdCallSource apd_source;
};

extern VClass CallTreeDisplayCls;
