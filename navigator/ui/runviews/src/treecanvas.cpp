// The tree canvas on the traced program's objects.
#include "navrunviews/treecanvas.h"

#include "navviewbase/hiddenobj.h"
#include "navrunviews/textwindow.h"
#include "navrunviews/treeview.h"
#include "navviewbase/viewprefs.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdthrd.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <climits>
#include <map>
#include <unordered_set>

namespace {

// Keeps a scrollable tree of the traced program's objects in step with the engine's notifications,
// and puts name and message windows on its nodes. Static handlers registered with the database
// turn a notification into a change of the tree core or of the call animation. The core holds the
// nodes by level and is given a source that looks up model records by id. Afterwards place_windows
// moves, shows or hides the windows of the rows in sight. Drawing is bracketed by begin_drawing
// and end_drawing, which may nest. Node pointers kept by the canvas must be cleared before their
// node is removed.
constexpr const char *kSource = "treedisp";
// Where a node's name window sits: its corner this far left of and above
// the corner of the largest picture centred on the node.
constexpr int kNameDx = 12, kNameDy = 28;
// The message pile starts this far below the picture.
constexpr int kArrowLength = 6;

// The profile section of a canvas's layout settings.
const char *settings_section(int reference, int replay)
{
    return reference ? "FRefView" : replay ? "TreeReplayView" : "TreeView";
}

TreeDisplaySettings settings_for(int reference, int replay, int width)
{
    const char *section = settings_section(reference, replay);
    TreeDisplaySettings s;
    s.reference_tree = reference;
    s.deltax = ViewPreferences::get_deltax(section);
    s.deltay = ViewPreferences::get_deltay(section);
    // Odd spacings are raised to the next even number, 75 to 76, so that halving deltay for the
    // stub below loses nothing.
    s.deltax += s.deltax % 2;
    s.deltay += s.deltay % 2;
    s.recentre_threshold = s.deltax * profile_int("TreeViews", "recentreThreshold", 1);
    s.direct = profile_int(section, "direct", 1);
    s.line_width = profile_int("TreeViews", "lineWidth", 1);
    VizoDisplay::largestPicture(&s.bitmap_width, &s.bitmap_height);
    // The stub below a node: half the row spacing less the picture and the
    // gaps around it, never negative.
    s.stub_length = std::max(0, s.deltay / 2 - s.bitmap_height / 2 - s.spacer_1 - s.gap_below - s.spacer_2);
    s.window_width = width;
    return s;
}

// Reads the one argument these handlers take. A va_list handed on like this must not be read again
// by the caller.
ApdObjects *objects_of(va_list args) { return va_arg(args, ApdObjects *); }
// Every notification but a creation finds the creations before it laid
// out: its node, line or arrow is where the user sees it.
TreeCanvas *laid_out(void *canvas)
{
    auto *c = static_cast<TreeCanvas *>(canvas);
    c->lay_out_pending();
    return c;
}

}  // namespace

// ---------------------------------------------------------------- the source

ApdObject *ModelTreeSource::record(long long id) const
{
    // The result is null for an id of 0 or below, for an id not found and for a record of another
    // class; the accessors below turn that null into a neutral value such as 0, an empty string,
    // false or Live.
    if (id <= 0)
        return nullptr;
    Pio *p = apd_find(id, type_);
    return p ? dynamic_cast<ApdObject *>(p->apdthing()) : nullptr;
}

long long ModelTreeSource::root() const
{
    if (!db_)
        return 0;
    return type_ == APD_REPLAY_OBJECT ? db_->global_replay_object_id() : db_->global_object_id();
}

long long ModelTreeSource::parent(long long id, int kind) const
{
    ApdObject *o = record(id);
    return o ? o->parent(kind).id() : 0;
}

std::vector<long long> ModelTreeSource::children(long long id, int kind) const
{
    std::vector<long long> out;
    ApdObject *o = record(id);
    ApdObjects *c = o ? o->children(kind) : nullptr;
    for (int i = 0; c && i < c->count(); ++i)
        out.push_back(c->object(i).id());
    return out;
}

int ModelTreeSource::state(long long id) const
{
    ApdObject *o = record(id);
    return o ? o->state() : Live;
}

bool ModelTreeSource::children_not_heaps(long long id, int kind) const
{
    ApdObject *o = record(id);
    return o && o->children_not_heaps(kind);
}

bool ModelTreeSource::children_deleted_while_active(long long id, int kind) const
{
    ApdObject *o = record(id);
    return o && o->children_deleted_while_active(kind);
}

bool ModelTreeSource::onstack(long long id) const
{
    return db_ && record(id) && db_->onstack(Sp<ApdObject>(id, type_)) != 0;
}

std::string ModelTreeSource::name(long long id) const
{
    ApdObject *o = record(id);
    return o && o->name() ? o->name() : "";
}

std::string ModelTreeSource::class_name(long long id) const
{
    ApdObject *o = record(id);
    if (!o || o->classp().id() <= 0)
        return "";
    Pio *p = apd_find(o->classp().id(), APD_CLASS);
    auto *c = p ? dynamic_cast<ApdClass *>(p->apdthing()) : nullptr;
    return c && c->name() ? c->name() : "";
}

int ModelTreeSource::instance(long long id) const
{
    ApdObject *o = record(id);
    return o ? o->instance() : 0;
}

bool ModelTreeSource::class_excluded(long long id) const
{
    ApdObject *o = record(id);
    Pio *p = o && o->classp().id() > 0 ? apd_find(o->classp().id(), APD_CLASS) : nullptr;
    auto *c = p ? dynamic_cast<ApdClass *>(p->apdthing()) : nullptr;
    return c && !c->included();
}

// ---------------------------------------------------------------- the windows

TreeNodeWindows::~TreeNodeWindows()
{
    // A window may be inside its own call-back (a pop-up command that
    // waits for the engine while the object goes): it is retired, and the
    // kit deletes it once that call-back has returned.
    if (name)
        name->retire();
    for (auto &m : messages)
        m.second->retire();
}

// Makes the record on first use, so code that only wants to look at existing windows tests
// n->windows before calling this. The cast relies on nothing else being stored in n->windows.
TreeNodeWindows *TreeCanvas::windows_of(TreeNode *n)
{
    if (!n->windows)
        n->windows = std::make_unique<TreeNodeWindows>();
    return static_cast<TreeNodeWindows *>(n->windows.get());
}

// ---------------------------------------------------------------- the canvas

TreeCanvas::TreeCanvas(const VFrame &frame, TreeView *view, int reference, int replay, int width)
    : TreeDisplay(frame, view, &source_, settings_for(reference, replay, width)), view_(view),
      db_(ApplicationDatabase::ApplBase()), source_(db_, replay)
{
    const char *section = settings_section(reference, replay);
    set_scroll_method(ViewPreferences::get_scroll_method(section));
    set_scroll_amount(ViewPreferences::get_scroll_amount(section));
    max_messages_ = ViewPreferences::get_maxstack(section);
    // The colours of the tree's lines and of the reference lines.
    const struct {
        ::TreeSink::Pen pen;
        const char *r, *g, *b;
    } colours[] = {{::TreeSink::Main, "mr", "mg", "mb"},
                   {::TreeSink::Hidden, "hr", "hg", "hb"},
                   {::TreeSink::RefFrom, "fr", "fg", "fb"},
                   {::TreeSink::RefTo, "tr", "tg", "tb"}};
    for (const auto &c : colours) {
        // The present colour is split into its red, green and blue parts, and each part is the
        // default of its own key. With 0x0000ff to start from and the red key set to 300, the
        // clamp gives 255 and the line becomes 0xff00ff.
        unsigned long d = lineColour(c.pen);
        auto part = [](const char *key, unsigned long def) {
            return (unsigned long)(std::clamp(profile_int("TreeViews", key, int(def)), 0, 255));
        };
        setLineColour(c.pen, part(c.r, d >> 16) << 16 | part(c.g, d >> 8 & 255) << 8 | part(c.b, d & 255));
    }
    core().on_new_node = [this](TreeNode *n) { set_hidden_flags(n); };
    // The stack keeps its entries (their returns still find them), but no
    // longer the node.
    core().on_node_gone = [this](TreeNode *n) { animation.remove_obj_from_stack(n); };
    // Done last: from here on notifications can arrive, and they need the settings and hooks
    // above.
    registerCallbacks();
}

TreeCanvas::~TreeCanvas()
{
    // The hooks capture this and use members that are gone by the time the base class and its core
    // are destroyed, so they are cut here.
    unregisterCallbacks();
    core().on_new_node = nullptr;
    core().on_node_gone = nullptr;
}

bool TreeCanvas::replay_form() const { return source_.type() == APD_REPLAY_OBJECT; }

void TreeCanvas::registerCallbacks()
{
    if (!db_)
        return;
    DBCallbacks &cb = db_->callbacks();
    bool replay = replay_form();
    // The handlers get this back as a void pointer and cast it to TreeCanvas, so exactly that
    // pointer type must be registered. Each registration here has its counterpart in
    // unregisterCallbacks, with the same trigger and the same pointer.
    cb.Register(replay ? kTrigReplayObjectsCreated : kTrigObjectsCreated, AddObj, this);
    cb.Register(replay ? kTrigReplayObjectsDeleted : kTrigObjectsDeleted, RemoveObj, this);
    cb.Register(replay ? kTrigReplayCallMessages : kTrigCallMessages, AddMsg, this);
    // The creation tree never follows re-parenting.
    if (reference_tree())
        cb.Register(replay ? kTrigReplayReparent : kTrigReparent, ChangeParent, this);
    cb.Register(kTrigMarkObject, MarkObject, this);
    // Returns are read from the notification's record, which the base's
    // registration would ask the engine for again.
    drop_return_trigger();
    cb.Register(replay ? kTrigReplayReturnMessages : kTrigReturnMessages, AddReturn, this);
    registered_ = true;
}

void TreeCanvas::unregisterCallbacks()
{
    // When the application's database is no longer db_, db_ is not touched: the one this canvas
    // registered with may be gone.
    if (!registered_ || !db_ || ApplicationDatabase::ApplBase() != db_)
        return;
    DBCallbacks &cb = db_->callbacks();
    bool replay = replay_form();
    cb.Unregister(replay ? kTrigReplayObjectsCreated : kTrigObjectsCreated, AddObj, this);
    cb.Unregister(replay ? kTrigReplayObjectsDeleted : kTrigObjectsDeleted, RemoveObj, this);
    cb.Unregister(replay ? kTrigReplayCallMessages : kTrigCallMessages, AddMsg, this);
    if (reference_tree())
        cb.Unregister(replay ? kTrigReplayReparent : kTrigReparent, ChangeParent, this);
    cb.Unregister(kTrigMarkObject, MarkObject, this);
    cb.Unregister(replay ? kTrigReplayReturnMessages : kTrigReturnMessages, AddReturn, this);
    registered_ = false;
}

int TreeCanvas::AddObj(void *canvas, va_list args)
{
    ApdObjects *objects = objects_of(args);
    if (objects && objects->count() > 0)
        static_cast<TreeCanvas *>(canvas)->addobj_later(objects->object(0).id());
    return 1;
}

int TreeCanvas::RemoveObj(void *canvas, va_list args)
{
    ApdObjects *objects = objects_of(args);
    auto *c = laid_out(canvas);
    if (!objects || objects->count() == 0)
        return 1;
    long long id = objects->object(0).id();
    TreeNode *n = c->getobject(id);
    // The kept pointers are compared and cleared while n is still valid; after remobj they could
    // point at freed memory. current_reference is dropped too when its line leads to the node that
    // goes, not only when it starts there.
    if (n == c->current_node)
        c->current_node = nullptr;
    if (n == c->selected_node)
        c->selected_node = nullptr;
    if (n == c->xref_node)
        c->xref_node = nullptr;
    if (c->current_reference_node == n || (c->current_reference && c->current_reference->other == n)) {
        c->current_reference = nullptr;
        c->current_reference_node = nullptr;
    }
    // remobj may keep the node, as for an object deleted while a call on it is open, so getobject
    // is asked again before the view is told.
    c->remobj(id);
    // The node may be gone; the view's pop-up no longer names it.
    if (c->view_ && !c->getobject(id))
        c->view_->node_gone(n);
    return 1;
}

int TreeCanvas::AddMsg(void *canvas, va_list args)
{
    auto *calls = va_arg(args, VOrdCollect *);
    // An empty list or a record of another class is ignored, without even laying out what is
    // pending.
    if (auto *call = calls && calls->count() > 0 ? dynamic_cast<ApdCallMessage *>(calls->idAt(0)) : nullptr)
        laid_out(canvas)->addmsg(call);
    return 1;
}

int TreeCanvas::AddReturn(void *canvas, va_list args)
{
    auto *returns = va_arg(args, VOrdCollect *);
    if (auto *ret = returns && returns->count() > 0 ? dynamic_cast<ApdReturnMessage *>(returns->idAt(0)) : nullptr)
        laid_out(canvas)->retmsg(ret);
    return 1;
}

int TreeCanvas::ChangeParent(void *canvas, va_list args)
{
    ApdObjects *o = objects_of(args);
    // The three ids are handed to change_parent in the order received; a list of any other length
    // is ignored.
    if (o && o->count() == 3)
        laid_out(canvas)->change_parent(o->object(0).id(), o->object(1).id(), o->object(2).id());
    return 1;
}

int TreeCanvas::MarkObject(void *canvas, va_list args)
{
    if (auto *o = va_arg(args, Sp<ApdObject> *); o && o->id() > 0)
        laid_out(canvas)->mark_object(o->id());
    return 1;
}

void TreeCanvas::create_objects()
{
    // The records the engine has are those of its cache; the tree is built
    // from the root that the first created object made.
    create_display();
}

void TreeCanvas::clear()
{
    // Reset before the core frees its nodes. The animation must still be usable while the core is
    // cleared, since the node-gone hook calls it; it is emptied last.
    current_node = selected_node = xref_node = nullptr;
    current_reference = nullptr;
    current_reference_node = nullptr;
    drawing([&] { core().clear(); });
    animation.clear();
}

void TreeCanvas::loaded()
{
    // New pictures may be larger: the rows are laid out again.
    redraw(0);
}

// ---------------------------------------------------------------- hiding

void TreeCanvas::set_hidden_flags(TreeNode *n)
{
    if (!n)
        return;
    // Without a view, a drawing area or a manager no hiding is looked up, but the marks for
    // constructor and excluded class are still set.
    HiddenObjectManager *hidden = view_ && view_->drawing_area ? view_->drawing_area->hidden : nullptr;
    std::string cls = source_.class_name(n->id);
    int instance = source_.instance(n->id);
    // The hiding flags are only raised here, never lowered, which suits a new node; for existing
    // ones flags_for_all clears them first.
    if (hidden && hidden->things_hidden()) {
        if (hidden->is_object_hidden(cls.c_str(), instance))
            n->object_hidden = 1;
        if (hidden->is_branch_hidden(cls.c_str(), instance))
            n->branch_hidden_here = 1;
        if (hidden->is_class_hidden(cls.c_str()))
            n->class_hidden = 1;
    }
    ApdObject *o = source_.record(n->id);
    n->unconstructed = o && !o->has_constructor() ? 1 : 0;
    n->class_excluded = source_.class_excluded(n->id);
    // A hidden node is parked out of sight above the first row: with deltay 80 it gets y -80.
    if (n->hidden())
        n->y = -core().settings().deltay;
}

void TreeCanvas::flags_for_all()
{
    core().changed();
    // The whole tree is cleared before the first flag is set: set_children_branch_hidden marks
    // nodes of deeper levels, and clearing level by level would wipe those marks again.
    for (auto &level : core().levels())
        for (TreeNode *n : level) {
            n->clear_hiding();
            n->branch_hidden_here = 0;
            n->branch_hidden = 0;
        }
    for (auto &level : core().levels())
        for (TreeNode *n : level) {
            set_hidden_flags(n);
            if (n->branch_hidden_here)
                core().set_children_branch_hidden(n, 1);
            // Levels run from the root down, so a parent's mark is settled before its children
            // read it, and it passes on through any depth.
            TreeNode *p = static_cast<TreeNode *>(n->parent());
            if (p && (p->branch_hidden || p->branch_hidden_here))
                n->branch_hidden = 1;
        }
}

void TreeCanvas::set_new_hiding()
{
    flags_for_all();
    redraw(0);
}

void TreeCanvas::direct_lines(int on)
{
    drawing([&] { core().direct_lines(on); });
}

void TreeCanvas::clear_hiding()
{
    core().changed();
    for (auto &level : core().levels())
        for (TreeNode *n : level) {
            n->clear_hiding();
            n->branch_hidden = n->branch_hidden_here = 0;
        }
    redraw(0);
}

void TreeCanvas::hide_object(TreeNode *n) { core().hide_object(n); }

void TreeCanvas::hide_class(const char *class_name)
{
    // Only marks and parks the nodes; the screen follows with the next redraw.
    core().changed();
    for (auto &level : core().levels())
        for (TreeNode *n : level)
            if (source_.class_name(n->id) == class_name) {
                n->class_hidden = 1;
                n->y = -core().settings().deltay;
            }
}

void TreeCanvas::hide_branch(TreeNode *n) { core().hide_branch(n); }

namespace {
template <class F>
void each_of_object(TreeDisplayCore &core, const ModelTreeSource &src, const char *cls, int instance, F f)
{
    // The instance number is compared first, as it is cheaper than building the class name. f must
    // not add or remove nodes while the levels are being walked.
    for (auto &level : core.levels())
        for (TreeNode *n : level)
            if (src.instance(n->id) == instance && src.class_name(n->id) == cls)
                f(n);
}
}  // namespace

void TreeCanvas::reveal_object(const char *class_name, int instance)
{
    each_of_object(core(), source_, class_name, instance, [&](TreeNode *n) { core().reveal_object(n); });
}

void TreeCanvas::reveal_class(const char *class_name)
{
    core().changed();
    for (auto &level : core().levels())
        for (TreeNode *n : level)
            if (n->class_hidden && source_.class_name(n->id) == class_name) {
                // old_x goes back to the unplaced mark, as the place from before the hiding no
                // longer counts.
                n->class_hidden = 0;
                n->old_x = TDisplayObject::kUnplaced;
            }
}

void TreeCanvas::reveal_branch(const char *class_name, int instance)
{
    each_of_object(core(), source_, class_name, instance, [&](TreeNode *n) { core().reveal_branch(n); });
}

// ---------------------------------------------------------------- references

void TreeCanvas::references(TreeNode *n, const std::vector<TreeDisplayCore::RefLine> &lines)
{
    drawing([&] { core().create_reference_lines(n, lines); });
}

void TreeCanvas::remove_references()
{
    // current_reference points at one of the lines about to go, so it is cleared before they are
    // reset.
    current_reference = nullptr;
    current_reference_node = nullptr;
    reset_references();
}

void TreeCanvas::visual_xref(long long id)
{
    TreeNode *n = getobject(id);
    if (!n) {
        if (error_handler) {
            const GString *f = GStringTables::GetGString(
                2, reference_tree() ? "OBJECT_NOT_IN_REFERENCE_VIEW_MSG" : "OBJECT_NOT_IN_CREATION_VIEW_MSG");
            std::string name = source_.name(id);
            if (f)
                error_handler->warning_dialog(f, name.c_str());
        }
        return;
    }
    TreeNode *previous = xref_node;
    xref_node = n;
    // This is the position within the visible part. Only a node outside it causes scrolling, and
    // then it is centred: at drawing x 1200 with 800 painted, the view starts at 800. The clamp to
    // 0 covers nodes near the left or top edge.
    int x = drawingX(n) - viewX(), y = drawingY(n) - viewY();
    if (x < 0 || y < 0 || x > painted_width || y > painted_height)
        scrollToPoint(std::max(0, drawingX(n) - painted_width / 2), std::max(0, drawingY(n) - painted_height / 2));
    redraw_node(n);
    if (previous && previous != n)
        redraw_node(previous);
}

// ---------------------------------------------------------------- calls

void TreeCanvas::addmsg(ApdCallMessage *call)
{
    // Before the first node is placed a call ends the empty state only.
    if (core().tree_empty) {
        core().addmsg();
        return;
    }
    // A window made by add_message starts hidden at 0, 0; place_windows then moves it under its
    // node and shows it, so it has to run after the animation's step.
    animation.displaymsg(call);
    place_windows();
}

void TreeCanvas::retmsg(ApdReturnMessage *ret)
{
    animation.retmsg(ret);
    place_windows();
}

// ---------------------------------------------------------------- the animation's canvas

DisplayObject *TreeCanvas::animated_object(long long object_id)
{
    TreeNode *n = object_id > 0 ? getobject(object_id) : nullptr;
    // A node never laid out has no place for an arrow to point at.
    return n && n->x != TDisplayObject::kUnplaced && n->y != TDisplayObject::kUnplaced ? n : nullptr;
}

int TreeCanvas::show_this_thread(ApplicationThread *thread)
{
    if (!thread)
        return 0;
    return reference_tree() ? thread->frefview_setting() : thread->treeview_setting();
}

void TreeCanvas::offsets(int *ox, int *oy, int *sx, int *sy) const
{
    *ox = core().origin_x, *oy = core().origin_y;
    *sx = core().hoffset, *sy = core().voffset;
}

void TreeCanvas::begin_drawing()
{
    // Counts nesting, so only the outermost call opens a port. When a port is already set, for
    // instance by printing, it is used as it is and ownOpen_ stays false, so end_drawing will not
    // close it.
    if (portDepth_++ > 0 || drawPort())
        return;
    // Before the widget is realized there is no X window to draw in; the depth has been counted
    // all the same, so the matching end_drawing stays balanced.
    if (!widget() || !XtIsRealized(widget()))
        return;
    if (ownPort_.openOn(this)) {
        drawPort() = &ownPort_;
        ownOpen_ = true;
    }
    core().origin_x = -viewX();
    core().origin_y = -viewY();
}

void TreeCanvas::end_drawing()
{
    // An end without a begin is ignored, so the depth never goes below 0.
    if (portDepth_ == 0 || --portDepth_ > 0)
        return;
    if (ownOpen_) {
        ownPort_.close();
        drawPort() = nullptr;
        ownOpen_ = false;
    }
}

// The node's picture shows its state, which the animation's counts of its
// arrows and calls on itself give: the pattern asked for is drawn by
// drawing the node.
void TreeCanvas::draw_pattern(DisplayObject *d, StatePattern)
{
    if (d && d->not_hidden() && drawPort())
        core().display(static_cast<TreeNode *>(d));
}

void TreeCanvas::unhighlight(DisplayObject *d) { draw_pattern(d, StatePattern::notactive); }

void TreeCanvas::add_message(DisplayObject *d, ApdCallMessage *call)
{
    auto *n = static_cast<TreeNode *>(d);
    // A hidden node or a call without a name gets no window, so remove_message must cope with an
    // id that is not in the pile.
    if (!n->not_hidden() || !call->name())
        return;
    TreeNodeWindows *w = windows_of(n);
    set_motif_resource(100);
    auto *t = new TextWindow(this, view_, call, short(expandnames), short(fullmessagenames), 0, 0, 0);
    t->hide();
    w->messages.emplace_back(call->id(), t);
}

void TreeCanvas::remove_message(DisplayObject *d, long long call_id)
{
    auto *n = static_cast<TreeNode *>(d);
    if (!n->windows)
        return;
    auto &pile = windows_of(n)->messages;
    // Searched from the newest end. std::next(m).base() turns the reverse iterator into the
    // forward one for the same element; m.base() would name the one after it. The break is needed
    // because erase invalidates m.
    for (auto m = pile.rbegin(); m != pile.rend(); ++m)
        if (m->first == call_id) {
            m->second->retire();
            pile.erase(std::next(m).base());
            break;
        }
    if (!pile.empty())
        pile.back().second->bringToTop();
}

void TreeCanvas::free_messages(DisplayObject *d)
{
    auto *n = static_cast<TreeNode *>(d);
    if (!n->windows)
        return;
    for (auto &m : windows_of(n)->messages)
        m.second->retire();
    windows_of(n)->messages.clear();
}

void TreeCanvas::bring_into_view(DisplayObject *d)
{
    auto *n = static_cast<TreeNode *>(d);
    if (!n->not_hidden())
        return;
    // The offsets are copied for the base before it scrolls, and the origin is read back after,
    // because shiftdisplay may have moved the view. Drawing that follows would otherwise use the
    // old origin.
    shift_x = core().hoffset;
    shift_y = core().voffset;
    shiftdisplay(n);
    core().origin_x = -viewX();
    core().origin_y = -viewY();
}

void TreeCanvas::remove_deleted(DisplayObject *d)
{
    // An object deleted while a call on it was open goes with the call.
    remobj(d->id);
}

void TreeCanvas::area_painted()
{
    // On paper there are no name windows: the names are written where
    // those windows stand on the screen.
    if (printing() && drawPort())
        print_names();
    // An object can occur in several calls: with A calling B and B calling C, B is both
    // destination and source, and the set makes its arrows be drawn once. Entries may hold null
    // for a node that has gone.
    std::unordered_set<DisplayObject *> done;
    for (const StackObject &e : animation.call_stack)
        for (DisplayObject *d : {e.source, e.destination})
            if (d && d->not_hidden() && done.insert(d).second)
                animation.drawarrows(d);
}

// ---------------------------------------------------------------- names

void TreeCanvas::print_names()
{
    // The caller has made sure that a port is set. The text positions repeat those of nx and ny in
    // place_windows, so both must change together.
    VPort *p = drawPort();
    const TreeDisplaySettings &s = core().settings();
    const int hw = s.bitmap_width / 2, hh = s.bitmap_height / 2;
    if (VFont *f = TextWindow::shared_font(settings_section(reference_tree(), replay_form() ? 1 : 0)))
        p->useFont(f);
    p->useColor(VColor(0, 0, 0));
    for (auto &level : core().levels())
        for (TreeNode *n : level) {
            if (!n->not_hidden() || n->x == TDisplayObject::kUnplaced || n->y == TDisplayObject::kUnplaced)
                continue;
            std::string name = source_.name(n->id);
            p->wrtText(name.c_str(), core().sx(n->x) - hw - kNameDx, core().sy(n->y) - hh - kNameDy);
        }
}

void TreeCanvas::expand_names()
{
    for (auto &level : core().levels())
        for (TreeNode *n : level)
            if (n->windows)
                for (auto &m : windows_of(n)->messages)
                    m.second->resize_window(short(expandnames));
    place_windows();
    set_scrollbar_extent();
}

void TreeCanvas::full_message_names()
{
    for (auto &level : core().levels())
        for (TreeNode *n : level)
            if (n->windows)
                for (auto &m : windows_of(n)->messages)
                    m.second->change_message(short(fullmessagenames), &background_brush);
    place_windows();
}

void TreeCanvas::set_scrollbar_extent()
{
    long long w, h;
    core().extent(&w, &h);
    // The widest text window of a node lies to its right. Message windows
    // are those of the open calls: only the callees of the stack are
    // looked at, not every node of the tree at every pass.
    int widest = 0;
    for (const StackObject &e : animation.call_stack)
        if (auto *n = static_cast<TreeNode *>(e.destination); n && n->windows)
            for (auto &m : windows_of(n)->messages) {
                int tw, th;
                m.second->getsize(&tw, &th);
                widest = std::max(widest, tw);
            }
    w += widest;
    // The width never shrinks here: a tree 900 wide with a 120 pixel message window gives 1020,
    // but an extent already at 1100 stays. The height is left as it is. The sum is kept in long
    // long until it is capped at INT_MAX.
    setExtent(int(std::min<long long>(std::max<long long>(w, extentWidth()), INT_MAX)), extentHeight());
}

void TreeCanvas::redraw_node(TreeNode *n)
{
    if (!n || n->hidden())
        return;
    drawing([&] { core().display(n); });
}

void TreeCanvas::after_pass() { place_windows(); }

// The windows stand at screen places worked out from the core's origin, so each scroll must place
// them again.
void TreeCanvas::view_moved() { place_windows(); }

void TreeCanvas::place_windows()
{
    if (!widget() || !XtIsRealized(widget()))
        return;
    int cw = 0, ch = 0;
    clientSize(&cw, &ch);
    const TreeDisplaySettings &s = core().settings();
    const int hw = s.bitmap_width / 2, hh = s.bitmap_height / 2;
    // dy is at least 1 because it divides below.
    const int margin = s.deltax, dy = std::max(s.deltay, 1);
    const auto &levels = core().levels();
    const TreeNode *root = core().getroot();
    // Only the rows in sight are looked at: a row's nodes stand deltay
    // below the row above (hidden ones above the first row).
    int first = 0, last = int(levels.size()) - 1;
    // Narrows the levels to test, with a row to spare on both sides. With dy 100, origin_y -500,
    // voffset 0, root y 50 and a client height of 300, top is 350, first is 2 and last is 9, if
    // the tree is that deep. Without a placed root each level is tested.
    if (root && root->y != TDisplayObject::kUnplaced) {
        const int top = -dy - core().origin_y - core().voffset - root->y;
        first = std::max(0, top / dy - 1);
        last = std::min(last, (top + ch + 2 * dy) / dy + 1);
    }
    std::unordered_set<long long> shown;
    for (int level = first; level <= last; ++level) {
        // The nodes of the row in x order, for the room of each name.
        std::vector<TreeNode *> row;
        for (TreeNode *n : levels[size_t(level)]) {
            if (!n->not_hidden() || n->x == TDisplayObject::kUnplaced || n->y == TDisplayObject::kUnplaced)
                continue;
            const int wx = core().sx(n->x), wy = core().sy(n->y);
            // The exact test allows about one node spacing beyond the edges, since a name or a
            // message can reach into sight from a node that is just outside.
            if (wx > -margin - hw && wx < cw + margin && wy > -dy && wy < ch + dy)
                row.push_back(n);
        }
        std::sort(row.begin(), row.end(), [](TreeNode *a, TreeNode *b) { return a->x < b->x; });
        for (size_t i = 0; i < row.size(); ++i) {
            TreeNode *n = row[i];
            shown.insert(n->id);
            TreeNodeWindows *w = windows_of(n);
            const int wx = core().sx(n->x), wy = core().sy(n->y);
            // Leaves the name the room up to its right neighbour's: with that node 100 to the
            // right and hw 16 it is 100 - 12 - 16 = 72. The last node of the row gets 0.
            const int room = i + 1 < row.size() ? row[i + 1]->x - n->x - kNameDx - hw : 0;
            const int nx = wx - hw - kNameDx, ny = wy - hh - kNameDy;
            // The name window is made when its node first comes into sight, so nodes never
            // scrolled to have none.
            if (!w->name) {
                set_motif_resource(101);
                w->name = new NameWindow(this, view_, source_.name(n->id).c_str(), 0, room, nx, ny);
            } else {
                w->name->set_max_width(room);
                w->name->move_window(nx, ny);
            }
            if (w->name->isHidden())
                w->name->show();
            for (size_t j = 0; j < w->messages.size(); ++j) {
                // Each message lies 4 pixels right of and below the one before, up to the stack
                // limit: with max_messages_ 3 the steps are 0, 4, 8, 8 and so on. A limit of 0 or
                // less puts them all at the first place.
                const int k = int(std::min<size_t>(j, size_t(std::max(max_messages_ - 1, 0))));
                TextWindow *t = w->messages[j].second;
                t->move_window(wx + 4 * k, wy + hh + kArrowLength + 4 * k);
                if (t->isHidden()) {
                    t->show();
                    t->bringToTop();
                }
            }
        }
    }
    // What was shown before and is out of sight now (scrolled away, moved,
    // hidden) is hidden; a node gone took its windows with it.
    for (long long id : shown_)
        if (!shown.count(id))
            if (TreeNode *n = getobject(id); n && n->windows) {
                // The node was looked up by id because it may have been deleted since the last
                // pass, when a stored pointer would dangle.
                TreeNodeWindows *w = windows_of(n);
                if (w->name && !w->name->isHidden())
                    w->name->hide();
                for (auto &m : w->messages)
                    if (!m.second->isHidden())
                        m.second->hide();
            }
    shown_.swap(shown);
}

// ---------------------------------------------------------------- the mouse

void TreeCanvas::print_menus(int on)
{
    if (!view_)
        return;
    if (on)
        view_->enablemenus();
    else
        view_->enable_all(0);
}

int TreeCanvas::mouseDn(int x, int y)
{
    // print_press gets the click first; when it takes it, the menus stay as they are.
    if (print_press(x, y))
        return 1;
    if (view_)
        view_->enablemenus();
    return 1;
}

int TreeCanvas::rmouseDn(int x, int y)
{
    // The pop-ups are for a program that is halted or completed: while it runs, or in a print
    // view, the click is dropped.
    if (print_view || !view_ || !(view_->halted || view_->completed_))
        return 1;
    view_->disableinfomenus();
    TreeNode *node = core().getobjectat(x, y);
    TreeNode *previous = selected_node;
    // Cleared before the previous node is redrawn, so that the redraw finds it no longer selected;
    // a second click on the same node skips that redraw.
    selected_node = nullptr;
    if (previous && previous != node)
        redraw_node(previous);
    int sx = 0, sy = 0;
    notifier.getCursorPos(&sx, &sy);
    if (node) {
        selected_node = node;
        current_node = node;
        drawing([&] {
            if (node->not_hidden())
                bitmap(core().sx(node->x), core().sy(node->y), kStateSelected);
        });
        view_->popupat(node, sx, sy);
        return 1;
    }
    // A reference line under the pointer.
    for (auto &level : core().levels())
        for (TreeNode *n : level)
            if (const TreeNode::Reference *r = core().xy_on_ref_line(n, x, y)) {
                // r points at data that goes with the reference lines, which is why RemoveObj,
                // clear and remove_references reset it.
                current_reference = r;
                current_reference_node = n;
                view_->popup_ref_menu(sx, sy);
                return 1;
            }
    current_node = nullptr;
    view_->clearselected();
    return 1;
}
