// The call-tree canvas: the graph of a call-tree window (CallTreeGraph)
// on a scrolled canvas. The primary window's canvas starts empty; a
// secondary window's canvas is seeded from a function of another call
// tree and shows its calls and callers at once.
//
// The model half (settings, seeding, showing and hiding, preparing and
// laying out) lives in ctmodel.cpp and ctdisplay.cpp; drawing, the mouse,
// the keyboard pop-up and find live in ctdraw.cpp.
#pragma once

#include "navcalltree/ctgraph.h"

#include <model/apdfunc.h>
#include <navdisplay/vizodisplay.h>

#include <memory>
#include <string>
#include <unordered_map>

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
    // The record of a function, held as long as the source lives so that
    // its lists are asked of the engine once.
    Sp<ApdFunction> &record(long long id);
    void release() { held_.clear(); }

private:
    std::unordered_map<long long, Sp<ApdFunction>> held_;
};

class CallTreeDisplay : public VizoDisplay, public CallTreeGraph {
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
    FDisplayObject *getobjectat(int x, int y) const;

    DisplayMgr *displaymgr = nullptr;
    ApdFunctions *function_list = nullptr;   // owned
    CallTreeView *view = nullptr;
    int secondary = 0;
    int popup_x = 0, popup_y = 0;
    VFont *node_font = nullptr;
    ApdCallSource apd_source;
};

extern VClass CallTreeDisplayCls;
