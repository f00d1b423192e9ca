// The class canvas's commands: the selection list, including and excluding
// classes in the engine's activity set, finding a class by name and making
// a cluster of the selected classes.
#include "navclasses/classdisplay.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <navbase/gtables.h>
#include <navwidgets/listdlg.h>
#include <navwidgets/ltoolbar.h>
#include <navdisplay/displrecs.h>
#include <views/vdialog.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>

namespace {
const char *text_of(int table, const char *key, const char *fallback)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(table, key));
    return t ? t : fallback;
}

// A collection of the nodes' classes, in the nodes' order.
ApdClasses *classes_of(const std::vector<CDisplayObject *> &nodes)
{
    auto *c = new ApdClasses(int(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        c->set(Sp<ApdClass>(nodes[i]->class_id, APD_CLASS), int(i));
    return c;
}
}  // namespace

void ClassDisplay::show_node(const CDisplayObject *n)
{
    int w = widget() ? int(widget()->core.width) : 0, h = widget() ? int(widget()->core.height) : 0;
    int X = drawX(n), Y = drawY(n), to_x = viewX(), to_y = viewY();
    // Each way only as the box needs: a class found below the view moved
    // the drawing sideways too, cutting the roots' names at the left; a
    // box that fits with the drawing's left edge in view shows it.
    if (X - 2 < viewX() || X + n->box_width > viewX() + w)
        to_x = X + n->box_width + 30 <= w ? 0 : std::max(0, X - 30);
    if (Y - 2 < viewY() || Y + box_height > viewY() + h)
        to_y = std::max(0, Y - 70);
    if (to_x != viewX() || to_y != viewY())
        scrollToPoint(to_x, to_y);
}

bool ClassDisplay::on_screen(const CDisplayObject *n, int *x, int *y, int *w, int *h) const
{
    Widget area = widget();
    if (!n || !area || !XtIsRealized(area))
        return false;
    Display *d = XtDisplay(area);
    Window child;
    int ax = 0, ay = 0;
    XTranslateCoordinates(d, XtWindow(area), DefaultRootWindow(d), 0, 0, &ax, &ay, &child);
    *x = ax + drawX(n) - viewX(), *y = ay + drawY(n) - viewY();
    *w = n->box_width, *h = box_height;
    return true;
}

void ClassDisplay::select_active_class(CDisplayObject *node)
{
    // The class is brought into view (in one jump): a run stopping
    // somewhere must show where.
    move_mark(active_node, node, &CDisplayObject::active, true);
}

void ClassDisplay::set_cursor(int shape, int on)
{
    Widget w = widget();
    XWindowAttributes a;
    if (!w || !XtIsRealized(w) || !XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) || a.map_state != IsViewable)
        return;
    if (on_cursor)
        on_cursor(shape, on);
    VizoDisplay::set_cursor(shape, on);
}

void ClassDisplay::enable_buttons_and_menus(int on)
{
    if (on_enable)
        on_enable(on);
    VizoDisplay::enable_buttons_and_menus(on);
}

void ClassDisplay::hide_updates(int on)
{
    if (on_hide_updates)
        on_hide_updates(on);
    VizoDisplay::hide_updates(on);
}

void ClassDisplay::pass_run_state(void (CompanionRunStates::*state)())
{
    if (!run_state_windows)
        return;
    std::vector<CompanionRunStates *> windows = run_state_windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        ((*it)->*state)();
}

void ClassDisplay::halt() { pass_run_state(&CompanionRunStates::halt); }
void ClassDisplay::terminate() { pass_run_state(&CompanionRunStates::terminate); }
void ClassDisplay::completed() { pass_run_state(&CompanionRunStates::completed); }
void ClassDisplay::tidybrowsers() { pass_run_state(&CompanionRunStates::tidybrowsers); }

bool ClassDisplay::source(CDisplayObject *node)
{
    if (!node || !node->class_id)
        return false;
    Sp<ApdClass> cls(node->class_id, APD_CLASS);
    // The records' names are copied: later answers of the engine may
    // replace the records they come from.
    std::string file;
    int line = 0;
    auto take = [&](Sp<ApdFilePosn> &at) {
        if (at.id() <= 0 || !at->file().id())
            return false;
        const char *name = at->file()->fullname();
        file = name ? name : "";
        line = at->line();
        return !file.empty();
    };
    // (Each is asked of the engine when first wanted.)
    Sp<ApdFilePosn> &code = cls->file();
    bool found = cls->file_known() && take(code);
    if (!found) {
        Sp<ApdFilePosn> &definition = cls->defn();
        found = cls->defn_known() && take(definition);
    }
    if (!found)
        return false;
    return VizoDisplay::source(file.c_str(), line);
}

void ClassDisplay::reset_selected()
{
    deselectAll(1);
    manageselected(nullptr);
}

void ClassDisplay::selectclass(CDisplayObject *node)
{
    if (node)
        show_node(node);
    manageselected(node);
}

void ClassDisplay::redraw_all()
{
    if (!latticeD)
        return;
    for (auto &n : latticeD->nodes())
        redraw_node(n.get());
}

void ClassDisplay::deselect(CDisplayObject *node, int redraw)
{
    if (!node || !node->has(kNodeSelected))
        return;
    node->selected(0);
    selected_nodes.erase(std::remove(selected_nodes.begin(), selected_nodes.end(), node), selected_nodes.end());
    if (redraw)
        redraw_node(node);
}

void ClassDisplay::deselectAll(int redraw)
{
    while (!selected_nodes.empty()) {
        CDisplayObject *n = selected_nodes.back();
        n->selected(0);
        selected_nodes.pop_back();
        if (redraw)
            redraw_node(n);
    }
}

void ClassDisplay::select_all()
{
    for (auto &n : latticeD->nodes())
        if (!n->has(kNodeSelected)) {
            n->selected(1), n->active(0), n->xreference(0);
            selected_nodes.push_back(n.get());
            redraw_node(n.get());
        }
}

void ClassDisplay::invert_selection()
{
    std::vector<CDisplayObject *> was = selected_nodes;
    select_all();
    for (CDisplayObject *n : was)
        deselect(n, 1);
}

void ClassDisplay::select_matching(const char *expression)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdClasses *found = db && expression ? db->ApdGetClasses(expression) : nullptr;
    std::vector<std::string> names;
    for (int i = 0; found && i < found->count(); ++i) {
        Sp<ApdClass> &c = found->classp(i);
        if (c.id() && c->name())
            names.push_back(c->name());
    }
    delete found;
    select_named(names, 1);
}

void ClassDisplay::select_named(const std::vector<std::string> &names, int replace)
{
    if (replace)
        deselectAll(0);
    for (const std::string &name : names) {
        CDisplayObject *n = latticeD ? latticeD->find(name) : nullptr;
        if (!n || n->has(kNodeSelected))
            continue;
        n->selected(1), n->active(0), n->xreference(0);
        selected_nodes.push_back(n);
    }
    redraw_all();
}

void ClassDisplay::select_re()
{
    std::string expression;
    if (ask && ask(text_of(0, "REGULAR_EXP_TITLE", "Regular exp"),
                   text_of(1, "ENTER_REGULAR_EXPRESSION_TXT", "Enter regular expression"), "", &expression))
        select_matching(expression.c_str());
}

void ClassDisplay::include_this_class(CDisplayObject *node, int include)
{
    if (!node)
        return;
    deselect(node, 0);
    if (node == selected_node)
        selected_node = nullptr;
    if (node == xref_node)
        xref_node = nullptr;
    node->excluded(!include);
    if (!include)
        node->xreference(0), node->active(0);
    redraw_node(node);
}

void ClassDisplay::set_inclusion(const std::vector<CDisplayObject *> &nodes, int include)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (nodes.empty() || !db)
        return;
    // The activity set is the traced program's: with only a project open
    // the application database sends nothing, and the user is told so
    // rather than left with a command that seems to do nothing.
    if (!db->executable_loaded()) {
        if (tell)
            tell("Classes are included and excluded for a loaded executable");
        return;
    }
    // The engine's answer reaches the class records and, through the
    // classes-set trigger, every open Class View (this one among them).
    ApdClasses *c = classes_of(nodes);
    db->ApdSetClasses(c, 1, 0, include);
    delete c;
}

void ClassDisplay::include_exclude_one(CDisplayObject *node)
{
    if (node)
        set_inclusion({node}, node->has(kNodeExcluded) ? 1 : 0);
}

int ClassDisplay::rmouseDn(int x, int y)
{
    if (print_view)
        return 1;
    CDisplayObject *node = getobjectat(x + viewX(), y + viewY());
    if (!node)
        return 1;
    Position rx = 0, ry = 0;
    if (widget())
        XtTranslateCoords(widget(), Position(x), Position(y), &rx, &ry);
    popup(node, rx, ry);
    return 1;
}

void ClassDisplay::popup(CDisplayObject *node, int x, int y)
{
    deselectAll(1);
    manageselected(node);
    if (on_popup)
        on_popup(node, x, y);
}

// Shift pressed on its own is the keyboard's right button: the classes
// offered in a list in the canvas's order, the chosen one's pop-up at the
// pointer as if clicked.
int ClassDisplay::keyShiftCtrlHit(int key)
{
    if (key != VWindow::KeyShift || !latticeD)
        return 0;
    ListDialog list(this);
    list.updating_listbox(1);
    for (auto &n : latticeD->nodes())
        if (n->label)
            list.addto_listbox(n->label->c_str());
    list.updating_listbox(0);
    list.show();
    const char *chosen = list.selected_text();
    CDisplayObject *node = chosen ? latticeD->find(chosen) : nullptr;
    if (!node)
        return 1;
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    simulated_popup_window = this;
    popup(node, x, y);
    simulated_popup_window = nullptr;
    return 1;
}

void ClassDisplay::include_exclude_selected(int include)
{
    std::vector<CDisplayObject *> nodes = selected_nodes;
    deselectAll(0);
    set_inclusion(nodes, include);
}

void ClassDisplay::include_exclude_every(int include)
{
    deselectAll(0);
    std::vector<CDisplayObject *> nodes;
    for (auto &n : latticeD->nodes())
        nodes.push_back(n.get());
    set_inclusion(nodes, include);
}

void ClassDisplay::from_here(CDisplayObject *node, int include)
{
    if (!node)
        return;
    // The class, then each derived class's subtree, through the dummies of
    // long edges; a class reached twice counts once.
    std::vector<CDisplayObject *> nodes;
    std::set<const CDisplayObject *> seen;
    std::function<void(CDisplayObject *)> walk = [&](CDisplayObject *n) {
        if (!n->dummy() && !seen.insert(n).second)
            return;
        if (!n->dummy())
            nodes.push_back(n);
        for (size_t i = 0; i < n->children.size(); ++i)
            walk(n->derived(i));
    };
    walk(node);
    set_inclusion(nodes, include);
}

std::vector<CDisplayObject *> ClassDisplay::find_order() const
{
    std::vector<CDisplayObject *> order;
    if (!latticeD)
        return order;
    for (auto &n : latticeD->nodes())
        order.push_back(n.get());
    // The classes as the user reads the drawing: row by row from the top,
    // each row from the left. The lattice keeps them in the order it
    // places them, which runs up the drawing (the first at the bottom), so
    // a search in that order climbed the screen while its question spoke
    // of going on from the top.
    std::stable_sort(order.begin(), order.end(), [this](const CDisplayObject *a, const CDisplayObject *b) {
        return drawY(a) != drawY(b) ? drawY(a) < drawY(b) : drawX(a) < drawX(b);
    });
    return order;
}

CDisplayObject *ClassDisplay::search(int start, const char *text, int match_case, int whole_word)
{
    if (!text || !latticeD)
        return nullptr;
    std::regex pattern;
    try {
        std::string p = whole_word ? std::string("\\b") + text + "\\b" : std::string(text);
        pattern = std::regex(p, match_case ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error &) {
        if (tell)
            tell(("Not a regular expression: " + std::string(text)).c_str());
        return nullptr;
    }
    const std::vector<CDisplayObject *> order = find_order();
    const int count = int(order.size());
    // Each step looks at the class after the one before: a new search
    // (from 0) first at the second class, the first only once the user
    // agreed to go on from the top; a search that went round stops at the
    // class it started from, which it looked at last.
    const int origin = std::max(start, 0);
    bool wrapped = false;
    for (int index = start;;) {
        ++index;
        if (index >= 0 && index < count && std::regex_search(*order[size_t(index)]->label, pattern))
            return found(order, index);
        if ((index == origin || index >= count - 1) && wrapped) {
            if (tell)
                tell(table_format(2, "STRING_NOT_FOUND_MSG", text).c_str());
            return nullptr;
        }
        if (index >= count - 1) {
            // The question names the text looked for in its place "%1#s".
            std::string question = table_format(2, "CONTINUE_FIND_FROM_TOP_MSG", text);
            if (!confirm || !confirm(text_of(0, "FIND_TITLE", "Find"), question.c_str()))
                return nullptr;
            reset_find();
            index = -1;
            wrapped = true;
        }
    }
}

CDisplayObject *ClassDisplay::found(const std::vector<CDisplayObject *> &order, int index)
{
    find_index = index;
    CDisplayObject *previous = found_node;
    found_node = order[size_t(index)];
    if (previous && previous != found_node)
        redraw_node(previous);
    show_node(found_node);
    manageselected(found_node);
    return found_node;
}

int ClassDisplay::object_count() { return latticeD ? int(latticeD->nodes().size()) : 0; }

const char *ClassDisplay::get_name(int index)
{
    if (index < 0 || index >= object_count())
        return nullptr;
    return latticeD->nodes()[size_t(index)]->label->c_str();
}

void ClassDisplay::gotofound(const char *name, int index)
{
    const char *at = get_name(index);
    if (!name || !at || strcmp(name, at))
        return;
    // The find box counts in the lattice's order; a later search goes on
    // after this class in the order it reads.
    std::vector<CDisplayObject *> order = find_order();
    auto it = std::find(order.begin(), order.end(), latticeD->nodes()[size_t(index)].get());
    if (it != order.end())
        found(order, int(it - order.begin()));
}

CDisplayObject *ClassDisplay::find_string(const char *text, int match_case, int whole_word)
{
    return search(0, text, match_case, whole_word);
}

CDisplayObject *ClassDisplay::repeat_find(const char *text, int match_case, int whole_word)
{
    return search(find_index, text, match_case, whole_word);
}

void ClassDisplay::reset_find()
{
    find_index = -1;
    // The class found last is framed as the selection is: a text that
    // finds nothing leaves no class framed.
    CDisplayObject *was = found_node;
    found_node = nullptr;
    if (was && was != selected_node)
        redraw_node(was);
    manageselected(nullptr);
}

const char *ClassDisplay::cluster_name_fault(const std::string &name)
{
    if (name.empty())
        return "A cluster needs a name";
    // The name goes to the engine as an item and becomes a key of the
    // profile section "clustersSettings".
    if (name.find_first_of(";=:\n") != std::string::npos)
        return "A cluster name may not hold \";\", \"=\", \":\" or a new line";
    return nullptr;
}

long long ClassDisplay::create_cluster()
{
    if (selected_nodes.empty()) {
        if (tell)
            tell(text_of(2, "NO_CLASSES_SELECTED_MSG", "No classes selected"));
        return 0;
    }
    std::string name, proposal = "Cluster_" + std::to_string(cluster_count);
    for (;;) {
        if (!ask || !ask(text_of(0, "CLUSTER_NAME_TITLE", "Cluster name"), text_of(1, "ENTER_CLUSTER_TXT", "Enter cluster"),
                         proposal.c_str(), &name))
            return 0;
        const char *fault = cluster_name_fault(name);
        if (!fault)
            break;
        if (tell)
            tell(fault);
        proposal = name;
    }
    long long id = 0;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (db) {
        ApdClasses *classes = classes_of(selected_nodes);
        id = db->AddCluster(name.c_str());
        if (id) {
            db->ClusterAddClasses(id, classes);
            Sp<ApdCluster> handle(id, APD_CLUSTER);
            db->add_cluster(handle);
            for (int i = 0; i < classes->count(); ++i)
                classes->classp(i)->set_cluster(handle);
            // Kept with the application's settings at once.
            if (ApplicationCluster *settings = db->get_cluster(handle))
                Cluster(settings).savesettings();
        }
        delete classes;
    }
    ++cluster_count;
    return id;
}
