// The call-tree canvas's visible side: the nodes drawn as octagons with a
// shadow and the function's name, the lines to their callees, the drawing
// sized in 32 bits, selection by mouse and keyboard, the node's pop-up
// menu, find by name, the function chooser and the preferences.
#include "navcalltree/calltreedisplay.h"

#include "navcalltree/calltreeview.h"
#include "navcalltree/ctprefsdialog.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <model/apdfposn.h>
#include <navbase/errhand.h>
#include <navbase/gtables.h>
#include <navbase/regexpr.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/dropdown.h>
#include <navwidgets/listdlg.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <X11/IntrinsicP.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <regex>

namespace {

VColor colour(const std::array<int, 3> &c) { return VColor(c[0], c[1], c[2]); }

const char *message(const char *key, const char *fallback)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(2, key));
    return t ? t : fallback;
}

}  // namespace

void CallTreeDisplay::warn(const char *text)
{
    if (tell) {
        tell(text);
    } else if (error_handler) {
        GString t(text);
        error_handler->warning_dialog(&t);
    }
}

// The kit's chooser over the function list, library functions left out
// while they are not shown.
bool CallTreeDisplay::choose_with_dialog(std::string *text)
{
    VOrdCollect names;
    for (int i = 0; function_list && i < function_list->count(); ++i) {
        ApdFunction *f = function_list->function(i).operator->();
        if (f && f->name() && (settings.ShowLibraryFunctions || !f->library()))
            names.add(new VString(f->name()));
    }
    const char *title = static_cast<const char *>(GStringTables::GetString(0, "SELECT_FUNCTION_TITLE"));
    const char *prompt = static_cast<const char *>(GStringTables::GetString(1, "CALLTREE_FUNCTION_SELECT_TXT"));
    auto *d = new DropDownDialog(view ? static_cast<VWindow *>(view) : this, "", &names, title ? title : "Function",
                                 prompt ? prompt : "Function");
    bool ok = d->modal() != 0;
    if (char *got = ok ? d->getText() : nullptr) {
        *text = got;
        delete[] got;
    }
    names.freeContents();
    delete d;
    return ok;
}

// --- font, first layout, drawing size ---

void CallTreeDisplay::set_up_font()
{
    char face[256];
    profile_string("GlobalVizo", "fontname", uniglobal_vizo_fontface ? uniglobal_vizo_fontface : "Helv", face,
                   sizeof face);
    const char *s = section();
    font_holder = std::make_unique<VFont>(face, font_size, profile_int(s, "bold", 1) != 0, false, 0, 0,
                                          pixel_point_size_equal(s, 0));
    node_font = font_holder.get();
    int w = 0, h = 0;
    node_font->textExtents("Xgph", 4, &w, &h);
    // The port writes a text with the top of the font's tallest letter at
    // the point given: the name takes the font's whole line height.
    int lw = 0, lh = 0, iw = 0, ih = 0;
    node_font->maxExtents(&lw, &lh, &iw, &ih);
    text_height = std::max(h, lh);
    // The octagon holds its name whatever font the server gave, a blank
    // row above and below it: the settings' height is a least height, never
    // one that cuts the glyphs.
    if (box_height < text_height + 6) {
        row_gap += text_height + 6 - box_height;
        box_height = text_height + 6;
    }
    VFont *f = node_font;
    set_text_width([f](const std::string &t) {
        int tw = 0, th = 0;
        f->textExtents(t.c_str(), int(t.size()), &tw, &th);
        return tw;
    });
}

void CallTreeDisplay::init_function()
{
    set_up_font();
    if (!function_list)
        return;
    if (node_list().empty()) {
        scan_call_tree();
        prepare_for_display(0);
    }
    redraw_display(1);
    if (FDisplayObject *root = getobject(root_function.id))
        selectfunction(root);
}

void CallTreeDisplay::redraw_display(int show)
{
    CallTreeGraph::redraw_display(show);   // laid out afresh
    // The drawing holds every box, in 32 bits: a tall tree scrolls to its
    // last function instead of stopping at X's 16-bit sizes.
    int cw = widget() ? int(widget()->core.width) : 0, ch = widget() ? int(widget()->core.height) : 0;
    int w = 0, h = 0;
    extent(cw, ch, &w, &h);
    setExtent(std::min<long long>(2147483647LL, (long long)w + 20), std::min<long long>(2147483647LL, (long long)h + 20));
    if (show)
        show_canvas();
    if (selected_node)
        selectfunction(selected_node);
}

void CallTreeDisplay::hide_canvas() {}

void CallTreeDisplay::show_canvas()
{
    // The whole visible part exposed again: painted from the new layout.
    if (widget() && XtIsRealized(widget()))
        XClearArea(XtDisplay(widget()), XtWindow(widget()), 0, 0, 0, 0, True);
}

void CallTreeDisplay::updateall() { show_canvas(); }

void CallTreeDisplay::begin_wait() { notifier.beginWait(); }
void CallTreeDisplay::end_wait() { notifier.endWait(); }

// --- drawing ---

namespace {

// One octagon, filled with the brush and outlined with the pen.
void octagon(VPort *p, const FDisplayObject *n, int x, int y)
{
    VPointArray points(9);
    for (auto [px, py] : n->roundrect_points(x, y))
        points.add(px, py);
    p->polygon(points);
}

}  // namespace

// A node: its shadow at the node's point in the state colour, the box 2
// pixels above and left of it framed in that colour and filled white (a
// recursion copy light grey), the name inside in black.
static void draw_node(CallTreeDisplay *c, VPort *p, const FDisplayObject *n)
{
    if (n->dummy() || n->hidden_library)
        return;
    int X = c->toWindowX(c->drawX(n)), Y = c->toWindowY(c->drawY(n));
    int state = n->state_colour();
    VColor frame = state == kFNodeShown    ? colour(c->settings.shown_colour)
                   : state == kFNodeSelected ? colour(c->settings.select_colour)
                                             : VColor(0, 0, 0);
    VPen pen(frame);
    VBrush shadow(frame), face(n->is_recursion_copy ? VColor(192, 192, 192) : VColor(255, 255, 255));
    p->usePen(&pen);
    p->useBrush(&shadow);
    octagon(p, n, X, Y);
    p->useBrush(&face);
    octagon(p, n, X - 2, Y - 2);
    p->useBrush(nullptr);
    const std::string &text = n->function_name_for_display();
    if (!FDisplayObject::writes_text(text))
        return;
    VPen black(VColor(0, 0, 0));
    p->usePen(&black);
    p->useColor(VColor(0, 0, 0));   // text takes the colour in use
    // From the node's point, as the box: the name starts below the box's
    // top by the label's offset.
    auto [tx, ty] = n->text_position(X, Y);
    p->wrtText(text.c_str(), tx, ty);
}

// The line from a node's right edge to the callee's left edge, through the
// dummies of a call that skips columns.
static void draw_edge(CallTreeDisplay *c, VPort *p, const FDisplayObject *from, const FDisplayObject *to)
{
    int h = from->box_height / 2;
    p->moveTo(c->toWindowX(c->drawX(from)) + from->width, c->toWindowY(c->drawY(from)) + h);
    p->lineTo(c->toWindowX(c->drawX(to)), c->toWindowY(c->drawY(to)) + h);
}

int CallTreeDisplay::drawarea(int x, int y, int w, int h, VDisplay *, VPort *p)
{
    if (!p || node_list().empty())
        return 0;
    p->useFont(node_font);
    int drawn = 0;
    VPen black(VColor(0, 0, 0));
    auto meets = [&](const FDisplayObject *n) {
        int X = drawX(n) - 2, Y = drawY(n) - 2;
        return X <= x + w && Y <= y + h && X + n->width + 4 >= x && Y + n->box_height + 4 >= y;
    };
    // Lines first, so that the boxes lie over their ends. A line into a
    // library function that is not shown is not drawn.
    auto lines_of = [&](const FDisplayObject *n) {
        for (size_t i = 0; i < n->calls().size(); ++i) {
            const FDisplayObject *from = n, *to = n->callee(i);
            while (to) {
                if (to->hidden_library)
                    break;
                int x1 = drawX(from) + from->width, y1 = drawY(from) + from->box_height / 2;
                int x2 = drawX(to), y2 = drawY(to) + to->box_height / 2;
                if (vizo::compareareas(x, y, w, h, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                       std::max(y1, y2))) {
                    p->usePen(&black);
                    draw_edge(this, p, from, to);
                    drawn = 1;
                }
                if (!to->dummy() || to->calls().empty())
                    break;
                from = to;
                to = to->callee(0);
            }
        }
    };
    for (FDisplayObject *n : node_list()) {
        if (n->hidden_library)
            continue;
        lines_of(n);
        if (n->copy_for_recursion)
            lines_of(n->copy_for_recursion);
    }
    for (FDisplayObject *n : node_list())
        for (const FDisplayObject *m : {static_cast<const FDisplayObject *>(n), static_cast<const FDisplayObject *>(n->copy_for_recursion)})
            if (m && !m->hidden_library && meets(m)) {
                draw_node(this, p, m);
                drawn = 1;
            }
    return drawn;
}

void CallTreeDisplay::redraw_node(FDisplayObject *n)
{
    VPort p;
    if (!n || !p.openOn(this))
        return;
    p.useFont(node_font);
    draw_node(this, &p, n);
    if (n->copy_for_recursion)
        draw_node(this, &p, n->copy_for_recursion);
    p.close();
}

// --- selection and the mouse ---

FDisplayObject *CallTreeDisplay::getobjectat(int x, int y) const
{
    for (FDisplayObject *n : node_list()) {
        int X = drawX(n) - 2, Y = drawY(n) - 2;
        if (!n->dummy() && x >= X && x <= X + n->width && y >= Y && y <= Y + n->box_height)
            return n;
    }
    return nullptr;
}

void CallTreeDisplay::manageselected(FDisplayObject *node)
{
    FDisplayObject *old = selected_node;
    CallTreeGraph::manageselected(node);
    if (old && old != selected_node)
        redraw_node(old);
    if (selected_node) {
        redraw_node(selected_node);
        notifier.getCursorPos(&popup_x, &popup_y);
        if (view)
            view->show_parameters_prompts(selected_node->show_parameters);
    }
}

void CallTreeDisplay::forget(FDisplayObject *node)
{
    CallTreeGraph::forget(node);
    if (found_node == node)
        found_node = nullptr;
}

void CallTreeDisplay::selectfunction(FDisplayObject *node)
{
    if (node && widget()) {
        int w = int(widget()->core.width), h = int(widget()->core.height);
        int X = drawX(node), Y = drawY(node);
        // The box whole in view: 30 pixels left of it where that leaves
        // its right end on the screen, less where it does not (a long
        // name in a narrow window was cut at the right), its left end
        // kept when it is wider than the window.
        if (X - 2 < viewX() || Y - 2 < viewY() || X + node->width > viewX() + w || Y + node->box_height > viewY() + h) {
            const int right_in_view = X + node->width + 12 - w;
            scrollToPoint(std::max(0, std::max(X - 30, std::min(right_in_view, X - 12))), std::max(0, Y - 70));
        }
    }
    manageselected(node);
}

namespace {

// Where the visible part [view, view + size) of one axis goes so that the
// span [lo, hi) of what must be seen is in it with a margin: no move when
// it already is, the least move when it fits. When it does not, the
// expanded node [keep_lo, keep_hi) stays on the screen (the whole of it,
// or at least a fifth of the window's worth of its side next to the new
// nodes, its name's end and its lines) and the new nodes beyond it
// (`grow` +1) take the rest; new nodes on both sides (0) are centred on
// the node. New nodes before it (-1, its callers) start at the left end
// of the span: a column's boxes are aligned on their left ends, where
// their names begin, so a column wider than the window kept beside the
// node showed only the right ends of its longest names and, for the rest,
// the lines to boxes out of sight.
int place_view(int view, int size, int lo, int hi, int keep_lo, int keep_hi, int grow)
{
    const int margin = 10;
    lo -= margin, hi += margin, keep_lo -= margin, keep_hi += margin;
    if (hi - lo <= size) {
        if (lo < view)
            return lo;
        if (hi > view + size)
            return hi - size;
        return view;
    }
    const int kept = std::min(keep_hi - keep_lo, size / 5);
    if (grow > 0)
        return std::min(hi - size, keep_hi - kept);
    if (grow < 0)
        return lo;
    return (keep_lo + keep_hi) / 2 - size / 2;
}

}  // namespace

// After a show command the expanded node and the nodes it reached are
// brought into the visible part, as many of them as the window holds: a
// new column right of a node (its calls) comes into view with the node
// kept on the screen, one left of it (its callers) from its left end, with
// the node as far as the column leaves room for it, and a column taller
// than the window is centred on the node. The window keeps its size.
void CallTreeDisplay::bring_into_view(FDisplayObject *from, bool whole)
{
    if (!from || !widget())
        return;
    const int w = int(widget()->core.width), h = int(widget()->core.height);
    // Boxes as drawn: 2 pixels above and left of the node's point, the
    // shadow 2 beyond the box.
    auto left = [&](const FDisplayObject *n) { return drawX(n) - 2; };
    auto top = [&](const FDisplayObject *n) { return drawY(n) - 2; };
    auto right = [&](const FDisplayObject *n) { return drawX(n) + n->width + 2; };
    auto bottom = [&](const FDisplayObject *n) { return drawY(n) + n->box_height + 2; };
    int lo_x = left(from), hi_x = right(from), lo_y = top(from), hi_y = bottom(from);
    bool after = false, before = false;
    for (const FDisplayObject *n : shown_objects) {
        if (!n || n == from || n->dummy() || n->hidden_library)
            continue;
        lo_x = std::min(lo_x, left(n)), hi_x = std::max(hi_x, right(n));
        lo_y = std::min(lo_y, top(n)), hi_y = std::max(hi_y, bottom(n));
        (left(n) >= right(from) ? after : before) = true;
    }
    const int grow = after && !before ? 1 : before && !after ? -1 : 0;
    int x = place_view(viewX(), w, lo_x, hi_x, left(from), right(from), grow);
    int y = place_view(viewY(), h, lo_y, hi_y, top(from), bottom(from), 0);
    // Asked to keep the node whole where the view shows it whole now, it
    // stays so beside a column of new nodes narrower than the window, which
    // takes the rest of it (a long name's function beside a short caller);
    // a column wider than the window shows from where it begins, as it
    // does without.
    if (whole && grow != 0 && left(from) >= viewX() && right(from) <= viewX() + w) {
        int column_lo = INT_MAX, column_hi = INT_MIN;
        for (const FDisplayObject *n : shown_objects)
            if (n && n != from && !n->dummy() && !n->hidden_library)
                column_lo = std::min(column_lo, left(n)), column_hi = std::max(column_hi, right(n));
        if (column_hi > column_lo && column_hi - column_lo + 20 <= w)
            x = viewX();
    }
    x = std::clamp(x, 0, std::max(0, extentWidth() - w));
    y = std::clamp(y, 0, std::max(0, extentHeight() - h));
    if (x != viewX() || y != viewY())
        scrollToPoint(x, y);
}

int CallTreeDisplay::mouseDn(int x, int y)
{
    if (print_press(x, y))
        return 1;
    FDisplayObject *node = getobjectat(x + viewX(), y + viewY());
    if (!node)
        return 0;
    node->xreference(0);
    manageselected(node);
    return 1;
}

int CallTreeDisplay::mouseDbl(int x, int y)
{
    if (print_view)
        return 1;
    int handled = mouseDn(x, y);
    if (handled)
        edit();
    return handled;
}

int CallTreeDisplay::rmouseDn(int x, int y) { return print_view ? 1 : execute_rmouseDn(x, y, nullptr); }

int CallTreeDisplay::execute_rmouseDn(int x, int y, FDisplayObject *node)
{
    if (!node)
        node = getobjectat(x + viewX(), y + viewY());
    // A recursion copy is no member of the graph: it has no menu.
    if (node && !node->is_recursion_copy) {
        node->xreference(0);
        popup(node);
    }
    return 1;
}

void CallTreeDisplay::popup(FDisplayObject *node)
{
    manageselected(node);
    if (!selected_node || !view)
        return;
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    view->popupat(node, x, y);
}

int CallTreeDisplay::mouseMv(int x, int y, int)
{
    FDisplayObject *n = getobjectat(x + viewX(), y + viewY());
    change_pointer_for_popup(this, n && !n->hidden_library ? 1 : 0);
    return 1;
}

int CallTreeDisplay::enterHit()
{
    if (!selected_node || selected_node->is_recursion_copy)
        return 0;
    popup(selected_node);
    return 1;
}

// Shift pressed on its own is the keyboard's right button: the functions
// offered in a list, the chosen one's pop-up as if clicked.
int CallTreeDisplay::keyShiftCtrlHit(int k)
{
    if (k != VWindow::KeyShift || !function_list)
        return 0;
    ListDialog list(this);
    list.updating_listbox(1);
    for (int i = 0; i < function_list->count(); ++i)
        if (ApdFunction *f = function_list->function(i).operator->())
            list.addto_listbox(f->name());
    list.updating_listbox(0);
    list.show();
    // A function without a node opens nothing.
    const char *chosen = list.selected_text();
    FDisplayObject *node = chosen ? getobject(std::string(chosen)) : nullptr;
    if (!node)
        return 1;
    simulated_popup_window = this;
    int handled = execute_rmouseDn(0, 0, node);
    simulated_popup_window = nullptr;
    return handled;
}

// --- find ---

const char *CallTreeDisplay::get_name(int index)
{
    if (index < 0 || index >= object_count())
        return nullptr;
    FDisplayObject *n = node_list()[size_t(index)];
    return n->hidden_library || n->dummy() ? nullptr : n->name->c_str();
}

void CallTreeDisplay::gotofound(const char *name, int index)
{
    FDisplayObject *n = name ? getobject(std::string(name)) : nullptr;
    if (!n || n->hidden_library)
        return;
    found_index = index;
    FDisplayObject *old = found_node;
    found_node = n;
    if (old && old != n)
        redraw_node(old);
    selectfunction(n);
}

void CallTreeDisplay::reset_find()
{
    found_index = -1;
    manageselected(nullptr);
}

// The names are matched with a regular expression; a text that is none is
// matched as it stands.
FDisplayObject *CallTreeDisplay::search(int last, const char *text, int match_case, int whole_word)
{
    if (!text)
        return nullptr;
    auto flags = std::regex::ECMAScript | (match_case ? std::regex::flag_type(0) : std::regex::icase);
    std::string body = text;
    std::regex re;
    try {
        re = std::regex(whole_word ? "\\b(" + body + ")\\b" : body, flags);
    } catch (const std::regex_error &) {
        std::string quoted;
        for (char c : body)
            quoted += strchr(".^$|()[]{}*+?\\", c) ? std::string("\\") + c : std::string(1, c);
        re = std::regex(whole_word ? "\\b(" + quoted + ")\\b" : quoted, flags);
    }
    const int count = object_count();
    for (int step = 1; step <= count; ++step) {
        int i = (std::max(last, -1) + step) % count;
        const char *name = get_name(i);
        if (name && std::regex_search(name, re)) {
            gotofound(name, i);
            return found_node;
        }
    }
    warn(table_format(2, "STRING_NOT_FOUND_MSG", body).c_str());
    return nullptr;
}

void CallTreeDisplay::find()
{
    // Modal over the window until the user closes it; its searches come
    // back through find_string and repeat_find.
    set_motif_resource(109);
    Find dialog(view ? static_cast<VWindow *>(view) : this, this, &find_dialog);
    find_dialog = nullptr;
    set_motif_resource(0);
}

void CallTreeDisplay::find_string(const char *text, int match_case, int whole_word)
{
    find_text = text ? text : "";
    find_case = match_case, find_whole = whole_word;
    search(-1, find_text.c_str(), match_case, whole_word);
}

void CallTreeDisplay::repeat_find(const char *text, int match_case, int whole_word)
{
    find_text = text ? text : "";
    find_case = match_case, find_whole = whole_word;
    search(found_index, find_text.c_str(), match_case, whole_word);
}

void CallTreeDisplay::repeat_find()
{
    if (find_text.empty())
        find();
    else
        search(found_index, find_text.c_str(), find_case, find_whole);
}

// --- the function chooser, the preferences ---

void CallTreeDisplay::get_functions(int initial)
{
    if (!function_list) {
        begin_wait();
        if (auto *db = ApplicationDatabase::ApplBase())
            function_list = db->ApdGetFunctions("*");
        end_wait();
    }
    std::string text;
    bool chosen = choose_function ? choose_function(function_list, &text) : choose_with_dialog(&text);
    auto discard = [&] {
        if (!initial)
            return;
        delete function_list;
        function_list = nullptr;
        init_function();
    };
    if (!chosen || text.empty()) {
        discard();
        return;
    }
    int at = function_list ? function_list->index_of(text.c_str()) : -1;
    if (at < 0) {
        discard();
        warn(table_format(2, "FUNCTION_NOT_IN_VIEW_MSG", text).c_str());
        return;
    }
    root_function = ApdCallSource::describe(function_list->function(at));
    begin_wait();
    if (initial) {
        init_function();
    } else {
        set_root(root_function);
        if (FDisplayObject *root = getobject(root_function.id))
            selectfunction(root);
    }
    show_calls(0);
    show_callers(0);
    // The function chosen is what the user looks for: it ends whole in
    // view, and its callers (the last expansion's nodes) come in as Show
    // callers brings them, from the left end of their column, where their
    // names begin, where the function whole would leave some of them out
    // of sight. Left to the selection alone, a column of many callers
    // wider than the window showed only their lines.
    if (FDisplayObject *root = getobject(root_function.id)) {
        selectfunction(root);
        bring_into_view(root, true);
    }
    end_wait();
}

void CallTreeDisplay::preferences()
{
    CallTreePreferences dialog(this, secondary, 100, 100, settings);
    if (run_preferences)
        run_preferences(&dialog);
    else
        dialog.modal();
    takeFocus();
    if (!dialog.ok())
        return;
    begin_wait();
    bool library = dialog.settings().ShowLibraryFunctions != settings.ShowLibraryFunctions;
    apply_settings(dialog.settings());
    if (secondary)
        savesettings(section());
    if (library && view)
        view->reset_find_text();
    end_wait();
}

void CallTreeDisplay::show_parameters() { toggle_selected_parameters(); }

// --- the selected function elsewhere ---

void CallTreeDisplay::edit()
{
    if (!selected_node || !displaymgr)
        return;
    Sp<ApdFunction> f = selected_function();
    if (f->file_known())
        displaymgr->edit_source_at(f->file());
}

void CallTreeDisplay::class_hierarchy()
{
    if (!selected_node || !displaymgr)
        return;
    Sp<ApdFunction> f = selected_function();
    Sp<ApdClass> &c = f->classp();
    if (c.id() > 0 && c->name())
        displaymgr->showclass(c->name());
}

void CallTreeDisplay::file()
{
    if (!selected_node || !displaymgr)
        return;
    // The application's file list, brought up with the file of the
    // function's source selected.
    Sp<ApdFunction> f = selected_function();
    if (!f->file_known())
        return;
    Sp<ApdFilePosn> &where = f->file();
    if (where.id() && where.operator->() && where->file().id())
        displaymgr->showfile(where->file().id());
}

#define NONPOPUP(name, body)                                                                                  \
    void CallTreeDisplay::nonpopup_##name()                                                                   \
    {                                                                                                         \
        if (!selected_node) {                                                                                 \
            warn(message("NO_FUNCTION_SELECTED_MSG", "No function selected"));                                \
            return;                                                                                           \
        }                                                                                                     \
        body;                                                                                                 \
    }
NONPOPUP(edit, edit())
NONPOPUP(show_calls, show_calls(1))
NONPOPUP(hide_calls, hide_calls())
NONPOPUP(show_callers, show_callers(1))
NONPOPUP(hide_callers, hide_callers())
NONPOPUP(show_parameters, show_parameters())
NONPOPUP(class_hierarchy, class_hierarchy())
NONPOPUP(file, file())
#undef NONPOPUP
