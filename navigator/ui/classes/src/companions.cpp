// The class canvas follows the running program: the class of the function
// executing now is framed in the active colour, and a stack of the nested
// calls' classes brings the caller's class back on each return.
#include "navclasses/classdisplay.h"
#include "navclasses/classview.h"

#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navbase/fault.h>

#include <cstdarg>

void ClassDisplay::show_msg(CDisplayObject *node)
{
    move_mark(active_node, node, &CDisplayObject::active, true);
}

void ClassDisplay::show_msg(const char *function, const char *receiver_class)
{
    std::string name = function ? function : "";
    std::string cls = name.find("::") != std::string::npos ? AppClassView::class_of_call(name)
                                                            : std::string(receiver_class ? receiver_class : "");
    CDisplayObject *node = latticeD && !cls.empty() ? latticeD->find(cls) : nullptr;
    show_msg(node);
    // Pushed also when not shown, so that its return does not take the
    // entry of an enclosing call.
    active_stack.push_back(node);
}

void ClassDisplay::retmsg(Sp<ApdReturnMessage>)
{
    if (active_stack.empty()) {
        report_fault("clasdisp", __LINE__, "Failed to pop on return");
        return;
    }
    active_stack.pop_back();
    // An empty entry below (a caller in a class not shown) leaves the mark.
    if (!active_stack.empty() && active_stack.back())
        show_msg(active_stack.back());
}

int ClassDisplay::ClassDisplayAddMsg(void *canvas, va_list args)
{
    auto *list = va_arg(args, VOrdCollect *);
    VObject *first = list && list->count() > 0 ? list->idAt(0) : nullptr;
    auto *call = dynamic_cast<ApdCallMessage *>(first);
    if (!call)
        return 1;
    const char *receiver = nullptr;
    if (ApdObject *o = call->receiver().operator->())
        if (ApdClass *c = o->classp().operator->())
            receiver = c->name();
    static_cast<ClassDisplay *>(canvas)->show_msg(call->name(), receiver);
    return 1;
}

// ---------------------------------------------------------------- member windows

#include "navclasses/companions.h"
#include "navclasses/memberview.h"

#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/listbox.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/panel.h>
#include <views/vdialog.h>

#include <X11/IntrinsicP.h>
#include <Xm/List.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <optional>

namespace {
// The engine's names may come with the blanks of an empty type before them.
const char *section_for(bool data) { return data ? "Data Information" : "Method Information"; }

// Where the window of a kind opens: what the last one of the kind saved.
VFrame saved_frame(bool data)
{
    // By default room for a dozen names beside the boxes and bars.
    int x = 60, y = 60, w = 520, h = 260;
    QRKListBox::roomy_size(12, 60, 520, &w, &h);
    h = std::max(h, 260);
    profile_geometry(section_for(data), &x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// The width the list needs to show its longest line whole: the line in the
// list's own font, 10 pixels of air, and what the list's scrolled window
// takes beside its text (its vertical bar, the gap to it, and the list's
// margins, shadows and highlight frame on both sides).
int content_width(VListBox *list, const std::vector<std::string> &names)
{
    Widget l = list->list(), sw = list->outer();
    XmRenderTable table = nullptr;
    Dimension margin = 0, shadow = 0, highlight = 0, spacing = 0, bar = 0;
    Widget vbar = nullptr;
    XtVaGetValues(l, XmNrenderTable, &table, XmNlistMarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, NULL);
    if (sw)
        XtVaGetValues(sw, XmNspacing, &spacing, XmNverticalScrollBar, &vbar, NULL);
    if (vbar)
        XtVaGetValues(vbar, XmNwidth, &bar, NULL);
    int widest = 0;
    for (const std::string &n : names) {
        XmString s = XmStringCreateLocalized(const_cast<char *>(n.c_str()));
        widest = std::max(widest, table ? int(XmStringWidth(table, s)) : int(n.size()) * 8);
        XmStringFree(s);
    }
    return widest + 10 + bar + spacing + 2 * (margin + shadow + highlight);
}

std::string trimmed(const char *text)
{
    std::string s = text ? text : "";
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

std::vector<std::string> class_member_names(long long class_id, bool data, bool full)
{
    std::vector<std::string> names;
    ApdClass *c = Sp<ApdClass>(class_id, APD_CLASS).operator->();
    if (!c)
        return names;
    if (data) {
        if (ApdMembers *m = full ? c->full_members("*") : c->own_members("*"))
            for (int i = 0; i < m->count(); ++i)
                if (ApdMember *r = m->member(i).operator->())
                    names.push_back(trimmed(r->name()));
    } else if (ApdFunctions *f = full ? c->full_functions("*") : c->own_functions("*")) {
        for (int i = 0; i < f->count(); ++i)
            if (ApdFunction *r = f->function(i).operator->())
                names.push_back(trimmed(r->name()));
    }
    return names;
}

ClassMembersWindow::ClassMembersWindow(AppClassView *owner_view, CDisplayObject *node, bool data_members,
                                       const std::vector<std::string> &names)
    // The window kind names the X resources of the window made next.
    : VAppView((set_motif_resource(data_members ? 19 : 13), saved_frame(data_members)),
               StyleCaption | StyleCloseBox | StyleSizable),
      owner(owner_view), data(data_members)
{
    std::string label = node && node->label ? *node->label : "";
    // "Member functions of the class - Shape": the kind from the titles
    // table, then the class.
    setTitle(table_format(0, "TITLE_FORMAT_APP",
                          table_string(0, data ? "CLASS_DATA_MEMBERS_VIEW_TITLE" : "CLASS_MEMBER_FUNCTIONS_VIEW_TITLE"),
                          label)
                 .c_str());
    view = new ClassMemberFunctionView(VFrame(0, 0, 1.0, 1.0), this, owner, owner->canvas, node);
    MemberViewLayout &L = view->layout;
    int w = int(view->drawingArea()->core.width), h = int(view->drawingArea()->core.height);
    int listw = std::max(w - L.class_x - L.right_part, L.list_width) - 10;
    list = new VListBox(VFrame(L.class_x, 0, std::max(listw, 10), std::max(h - 10, 10)), view);
    for (const auto &n : names)
        list->appendString(n.c_str());
    view->set_list_box(list);
    view->initialisePositions();
    view->setDerivedX();
    view->set_listboxwidth(content_width(list, names));
    view->set_sizes();
    // Opened with no size of the user's kept: as wide as the bases, the
    // list and the derived classes side by side, up to the screen's edges,
    // so that the list shows whole beside its neighbours.
    if (profile_int(section_for(data), "w", -1) < 0) {
        VFrame f = saved_frame(data);
        int bars = f.w - w;   // the view's vertical bar and frame
        int x = f.x, y = f.y, fw = std::max(f.w, L.total_width + bars), fh = f.h;
        fitOnScreen(&x, &y, &fw, &fh);
        if (x != f.x || y != f.y || fw != f.w || fh != f.h)
            move(x, y, fw, fh);
    }
}

void ClassMembersWindow::savesize() { save_window_geometry(this, section_for(data)); }

ClassMembersWindow::~ClassMembersWindow()
{
    if (owner) {
        auto &v = owner->member_windows;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void AppClassView::display_members(CDisplayObject *node, bool data, bool full)
{
    if (!node || !node->label)
        return;
    std::vector<std::string> names = class_member_names(node->class_id, data, full);
    if (names.empty()) {
        if (canvas->tell) {
            // The sentence names the class in its place.
            const char *key = data ? "CLASS_NO_DATA_MEMBERS_MSG" : "CLASS_NO_MEMBER_FUNCTIONS_MSG";
            GString told;
            told.gsprintf(GStringTables::GetGString(2, key), node->label->c_str());
            canvas->tell(told.text() ? told.text() : "");
        }
        return;
    }
    // The new window opens with the size and place of the last one of its
    // kind, as that one is now; the first beside this view, clear of the
    // windows shown, as it maps (a place the user kept stands).
    bool first = true;
    for (auto it = member_windows.rbegin(); it != member_windows.rend() && first; ++it)
        if ((*it)->data == data) {
            (*it)->savesize();
            first = false;
        }
    std::optional<navwidgets::BesideWhenMapped> beside;
    if (first)
        beside.emplace(this, DisplayMgr::in_sight_of(displaymgr));
    auto *w = new ClassMembersWindow(this, node, data, names);
    member_windows.push_back(w);
    w->show();
}
