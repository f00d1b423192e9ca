// The call-tree canvas's construction, settings and seeding.
#include "navcalltree/calltreedisplay.h"

V_DEFINE_CLASS(CallTreeDisplay, VizoDisplay)

CallTreeDisplay::CallTreeDisplay() { set_source(&apd_source); }

CallTreeDisplay::CallTreeDisplay(const VFrame &frame, VWindow *parent, CallTreeView *owner, DisplayMgr *mgr)
    : VizoDisplay(frame, parent, parent), displaymgr(mgr), view(owner)
{
    set_source(&apd_source);
    getsettings(section());
}

CallTreeDisplay::CallTreeDisplay(const VFrame &frame, VWindow *parent, CallTreeView *owner, DisplayMgr *mgr,
                                 Sp<ApdFunction> f, ApdFunctions *functions)
    : VizoDisplay(frame, parent, parent), displaymgr(mgr), view(owner), secondary(1)
{
    set_source(&apd_source);
    getsettings(section());
    // The destructor and clear_all delete function_list, so the canvas keeps an object of its own
    // and not the caller's pointer.
    function_list = functions ? new ApdFunctions(functions) : nullptr;
    root_function = ApdCallSource::describe(f);
    begin_wait();
    hide_canvas();
    // Needs function_list and root_function set already: without a list it stops after the font,
    // and it selects the root by root_function's id.
    init_function();
    show_calls(0);
    show_callers(0);
    show_canvas();
    end_wait();
}

CallTreeDisplay::~CallTreeDisplay()
{
    savesettings(section());
    delete function_list;
}

const char *CallTreeDisplay::section() const
{
    return secondary ? CallTreeSettings::kSecondarySection : CallTreeSettings::kPrimarySection;
}

void CallTreeDisplay::getsettings(const char *name)
{
    set_scroll_amount(30);
    box_height = 15;
    // With a height of 15 the gap is 20 and the font size 12. set_up_font later raises height and
    // gap together if the font needs it: a text height of 14 gives 20 and 25.
    row_gap = box_height + 5;
    column_gap = 10;
    font_size = box_height - 3;
    settings.read(name);
}

void CallTreeDisplay::savesettings(const char *name) { settings.write(name); }

void CallTreeDisplay::set_function(Sp<ApdFunction> f, int fresh)
{
    if (fresh) {
        root_function = ApdCallSource::describe(f);
        init_function();
        return;
    }
    set_root(ApdCallSource::describe(f));
}

void CallTreeDisplay::showfunction(Sp<ApdFunction> f)
{
    // A function already in the graph is only selected, which keeps the present root and layout.
    if (FDisplayObject *n = getobject(f)) {
        selectfunction(n);
        return;
    }
    set_function(f, 0);
    // Looked up again because set_function may have changed the nodes; if there is still none, the
    // selection stays as it is.
    if (FDisplayObject *n = getobject(f))
        selectfunction(n);
}

FDisplayObject *CallTreeDisplay::getobject(Sp<ApdFunction> f) const { return getobject(f.id()); }

void CallTreeDisplay::clear_all()
{
    delete function_list;
    // Null makes get_functions fetch the list again and keeps the destructor from deleting it
    // twice.
    function_list = nullptr;
    clear_graph();
}

Sp<ApdFunction> CallTreeDisplay::selected_function() const
{
    if (!selected_node)
        return Sp<ApdFunction>(-1, APD_FUNCTION);
    return Sp<ApdFunction>(selected_node->function_id, APD_FUNCTION);
}
