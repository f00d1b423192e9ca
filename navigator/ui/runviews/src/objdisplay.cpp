// The ordered object canvas: its objects, layouts, live changes and
// drawing. The user's side (mouse, keys, hiding, printing) is in
// objdisplay_user.cpp.
#include "navrunviews/objdisplay.h"

#include "navdisplay/portsink.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <appstate/appstate.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navbase/fault.h>
#include <navkit/navkit.h>
#include <navviewbase/hiddenobj.h>
#include <navviewbase/viewprefs.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/printview.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <X11/Xlib.h>

#include <algorithm>

// Keeps the drawn objects of a live or replayed run and paints them with their names, message
// piles and arrows. Database triggers enter through the static handlers, which unpack the records
// and pass them to addobj, remobj, addmsg, retmsg or mark_object. The layout owns the drawn
// objects, while the selection, the animation and the view's pop-ups refer to them, so an object
// leaves through drop_object, which clears those references first. Painting goes through the
// shared drawPort_, set by begin_drawing or drawarea. A change of text is measured first, then the
// scroll extent is set, then the canvas is painted, because footprints and extents rest on the
// measured widths.
V_DEFINE_CLASS(ObjDisplay, VizoDisplay)

namespace {

const char kSource[] = "objdisplay";

ApplicationDatabase *database() { return ApplicationDatabase::ApplBase(); }

bool realized(Widget w) { return w && XtIsRealized(w); }

// The records a message trigger brings, in order.
template <class Record, class F>
void each_record(VOrdCollect *records, F f)
{
    // A null collection gives no calls, and an entry of another type than Record is passed over,
    // so the callback sees a valid reference.
    for (int i = 0; records && i < records->count(); ++i)
        if (auto *r = dynamic_cast<Record *>(records->idAt(i)))
            f(*r);
}

// The records behind the handles an object trigger brings, in order.
template <class F>
void each_object(ApdObjects *objects, F f)
{
    // The id is tested before the handle is followed. An entry with id 0, or one whose record
    // comes back null, is skipped.
    for (int i = 0; objects && i < objects->count(); ++i)
        if (ApdObject *r = objects->object(i).id() > 0 ? objects->object(i).operator->() : nullptr)
            f(*r);
}

}  // namespace

ObjDisplay::ObjDisplay() = default;

ObjDisplay::ObjDisplay(const VFrame &frame, VWindow *parent, ObjCanvasOwner *o, DisplayMgr *dm, int create_now)
    : VizoDisplay(frame, parent, parent), owner(o), displaymgr_(dm)
{
    // The replay flag is settled first because the profile section, the root object and the
    // trigger set are all chosen by it. A canvas without an owner counts as live.
    replay_ = owner && owner->replayView();
    // Returns come through the canvas's own registration, with the
    // trigger's record (the base's would fetch it again by its id).
    drop_return_trigger();
    init_canvas();
    getappropriatesettings();
    set_init_values();
    if (create_now)
        create_display();
    // Registered last, so that no trigger reaches the canvas before its settings, font and cell
    // sizes are in place.
    register_callbacks();
}

// Triggers are cut off before anything is torn down, and busy stops drawarea from walking the
// objects. The animation is emptied while the drawn objects it may refer to still exist; the
// layout goes after it.
ObjDisplay::~ObjDisplay()
{
    unregister_callbacks();
    busy = 1;
    selected_object = xref_object = nullptr;
    animation.clear();
    layout_.clear();
    // ownPort_ is a plain owning pointer made on demand by begin_drawing. Deleting it is harmless
    // when no port was ever made.
    delete ownPort_;
}

void ObjDisplay::init_canvas()
{
    VColor bg = backgroundColour();
    background_brush = VBrush(bg);
    background_pen = VPen(bg);
    text_pen = VPen(VColor(0, 0, 0));
    setBackground(&background_brush);
    // The pictures get the same background as the canvas, so both must be set from the one colour.
    pictures_.set_background(Rgb{bg.red(), bg.green(), bg.blue()});
    char face[256];
    profile_string("GlobalVizo", "fontname", "Helv", face, sizeof face);
    NameFont f = name_window_font(face);
    font_ = std::make_unique<VFont>(face, f.size, f.bold != 0, false, 0, 0, pixel_point_size_equal("ObjectName", 0));
}

void ObjDisplay::register_callbacks()
{
    if (!ApplBase)
        return;
    // Remembers which database took the registrations, so that unregister_callbacks can tell
    // whether that one is still current.
    registered_ = ApplBase;
    const long live[4] = {kTrigObjectsCreated, kTrigObjectsDeleted, kTrigCallMessages, kTrigReturnMessages};
    const long replayed[4] = {kTrigReplayObjectsCreated, kTrigReplayObjectsDeleted, kTrigReplayCallMessages,
                              kTrigReplayReturnMessages};
    // Both tables keep the order created, deleted, call, return. The copy in triggers_ lets
    // unregister_callbacks name exactly the triggers registered here, and its indexes must match
    // the handlers below.
    std::copy(replay_ ? replayed : live, (replay_ ? replayed : live) + 4, triggers_);
    DBCallbacks &c = ApplBase->callbacks();
    c.Register(triggers_[0], ObjDisplayAddObj, this);
    c.Register(triggers_[1], ObjDisplayRemoveObj, this);
    c.Register(triggers_[2], ObjDisplayAddMsg, this);
    c.Register(triggers_[3], ObjDisplayAddReturn, this);
    // Marking has one trigger for live and replay canvases alike, so it stays outside the table.
    c.Register(kTrigMarkObject, ObjDisplayMarkObject, this);
}

void ObjDisplay::unregister_callbacks()
{
    // The database may have gone first (it takes its registry with it).
    if (registered_ && registered_ == ApplBase) {
        DBCallbacks &c = ApplBase->callbacks();
        c.Unregister(triggers_[0], ObjDisplayAddObj, this);
        c.Unregister(triggers_[1], ObjDisplayRemoveObj, this);
        c.Unregister(triggers_[2], ObjDisplayAddMsg, this);
        c.Unregister(triggers_[3], ObjDisplayAddReturn, this);
        c.Unregister(kTrigMarkObject, ObjDisplayMarkObject, this);
    }
    registered_ = nullptr;
}

// ---------------------------------------------------------------- settings

const char *ObjDisplay::section() const { return replay_ ? "ObjReplayView" : "ObjView"; }

void ObjDisplay::getappropriatesettings() { getsettings(section()); }

// Reads the canvas's preferences from the given profile section. The name and arrow distances are
// fixed here, and existing objects take changed values only through update_object_settings.
void ObjDisplay::getsettings(const char *s)
{
    ObjLayoutSettings &l = layout_.settings;
    int perRow = profile_int(s, "objects per row", 5);
    // A row holds at least one object: the layout divides by it.
    l.objects_per_row = perRow > 0 ? perRow : 5;
    layout_.by_class = profile_int(s, "class_layout", 0) ? 1 : 0;
    expandnames = profile_int(s, "expandnames", 0) ? 1 : 0;
    scroll_method = ViewPreferences::get_scroll_method(s);
    scroll_amount = ViewPreferences::get_scroll_amount(s);
    l.deltay = ViewPreferences::get_deltay(s);
    l.deltax = ViewPreferences::get_deltax(s);
    object_settings.name_dx = 12;
    object_settings.name_dy = 28;
    object_settings.arrow_length = 6;
    object_settings.head_length = 8;
    object_settings.max_messages = ViewPreferences::get_maxstack(s);
}

// Grid cells are as large as the largest picture but at least 16 by 16, so a largest picture of 10
// by 40 gives cells of 16 by 40. make_object passes these sizes on, so they must be set before
// objects are made.
void ObjDisplay::set_init_values()
{
    int w, h;
    largestPicture(&w, &h);
    layout_.settings.cell_width = std::max(w, 16);
    layout_.settings.cell_height = std::max(h, 16);
}

// Each object holds its own copy of the settings, and the name offsets a second time as fields
// that footprint reads. All three are written together to keep them in step.
void ObjDisplay::update_object_settings()
{
    for (auto &d : layout_.objects()) {
        d->settings = object_settings;
        d->name_dx = object_settings.name_dx;
        d->name_dy = object_settings.name_dy;
    }
}

// ---------------------------------------------------------------- building

std::unique_ptr<ObjObject> ObjDisplay::make_object(ApdObject &record)
{
    auto d = std::make_unique<ObjObject>(record);
    const ObjLayoutSettings &l = layout_.settings;
    // The state taken from the record is saved across initialise and set again, so the object ends
    // up in that state whatever initialise leaves there.
    const int state = d->state;
    d->initialise(object_settings, l.cell_width, l.cell_height);
    d->set_state(state);
    if (ApdClass *c = d->classp().id() > 0 ? d->classp().operator->() : nullptr)
        d->class_excluded = !c->included();
    return d;
}

void ObjDisplay::create_display()
{
    create();
    position();
}

void ObjDisplay::create()
{
    create_objects();
    set_scrollbar_extent();
    layout_.resetxys();
}

void ObjDisplay::create_objects()
{
    ApplicationDatabase *db = database();
    if (!db)
        return;
    long long root = replay_ ? db->global_replay_object_id() : db->global_object_id();
    if (root)
        create_object(Sp<ApdObject>(root, replay_ ? APD_REPLAY_OBJECT : APD_OBJECT));
}

// Walks the creation tree depth first, adding a parent before its children. A record deleted with
// children is not added itself, but the walk goes on below it, so its surviving descendants still
// appear.
void ObjDisplay::create_object(Sp<ApdObject> object)
{
    ApdObject *record = object.id() > 0 ? object.operator->() : nullptr;
    if (!record)
        return;
    ApdObjects *children = record->children(0);
    const int n = record->no_of_children(0);
    std::unique_ptr<ObjObject> d = make_object(*record);
    set_hidden_flags(d.get());
    if (!record->deleted_with_children(0)) {
        if (record->deleted_while_active()) {
            ApplicationDatabase *db = database();
            // Off every stack its last call is over: nothing of it, or of
            // its children, is shown.
            if (!db || !db->onstack(object))
                return;
        }
        layout_.add(std::move(d));
    }
    // Bounded by the record's own count and by the length of the collection, so if they differ the
    // smaller one ends the loop.
    for (int i = 0; children && i < n && i < children->count(); ++i)
        create_object(children->object(i));
}

void ObjDisplay::position()
{
    if (layout_.by_class)
        class_layout();
    else
        temporal_layout();
}

void ObjDisplay::reconfigure() { relayout(false); }

void ObjDisplay::class_layout() { relayout(true); }

void ObjDisplay::relayout(bool by_class)
{
    EggTimerPeriod busyPeriod(!layout_.empty());
    ApplicationDatabase *db = database();
    long long global = !db ? 0 : replay_ ? db->global_replay_object_id() : db->global_object_id();
    // A false answer leaves the screen alone: nothing is erased or repainted. On true the old
    // drawing is erased before updateall paints the new places.
    if (!layout_.relayout(by_class, global))
        return;
    erase();
    animation.remapangle(1);
    set_scrollbar_extent();
    updateall();
    layout_.resetxys();
}

void ObjDisplay::set_scrollbar_extent()
{
    // A message window may have changed its width (a double click on it).
    for (auto &d : layout_.objects())
        if (d->labels && !d->labels->messages.empty())
            measure(d.get());
    // The height comes from the lowest object and the width from the one reaching furthest right,
    // so the text extents must be up to date before this call.
    set_scrollbar_sizes(layout_.bottommost_object(), layout_.rightmost_object(1));
}

ObjObject *ObjDisplay::getobject(const char *class_name, int instance) const
{
    if (!class_name)
        return nullptr;
    // The engine's records are asked only when the canvas does not know
    // the object itself.
    for (auto &d : layout_.objects())
        if (d->instance == instance && d->class_name == class_name)
            return d.get();
    // The record search yields an id, not a drawn object. The id is looked up on the canvas again,
    // so the result may still be null for an object that is known but not drawn.
    ApplicationDatabase *db = database();
    long long id = db ? db->find_object(class_name, instance) : 0;
    return id ? getobject(id) : nullptr;
}

int ObjDisplay::show_this_thread(ApplicationThread *thread) { return thread ? thread->objview_setting() : 0; }

// ---------------------------------------------------------------- what the run brings

void ObjDisplay::addobj(ApdObject &record)
{
    // A record fetched again announces itself again: one drawn object each.
    if (layout_.find(record.id()))
        return;
    std::unique_ptr<ObjObject> made = make_object(record);
    ObjObject *d = made.get();
    set_hidden_flags(d);
    // The new object gets its place before the layout owns it. The raw pointer d stays valid after
    // the move because ownership passes to the layout without the object itself moving.
    layout_.position(d);
    layout_.add(std::move(made));
    measure(d);
    set_scrollbar_extent();
    drawing([&] {
        display(d);
        animation.drawarrows(d);
    });
    // From now on calls are animated: addmsg ignores a call as long as this flag is set.
    layout_.first_object = 0;
    // undisplay erases at old_x and old_y, so they must equal the place where the object has just
    // been painted.
    d->old_x = d->x, d->old_y = d->y;
}

void ObjDisplay::remobj(ApdObject &record)
{
    ObjObject *d = layout_.find(record.id());
    if (!d) {
        std::string cls;
        if (record.classp().id() > 0 && record.classp()->name())
            cls = record.classp()->name();
        report_fault(kSource, __LINE__, "ObjDisplay::remove class %s, instance %d doesn't exist", cls.c_str(),
                     record.instance());
        return;
    }
    // The state is updated before the tests on the record. An object deleted while active stays on
    // the canvas in its own pattern, and its removal is left to a later call such as
    // remove_deleted.
    d->set_state(record.state());
    if (record.deleted_while_active()) {
        drawing([&] { draw_pattern(d, StatePattern::deleted_active); });
        return;
    }
    if (record.deleted() || record.deleted_with_children()) {
        // Erasing comes first: undisplay needs the object's footprint and its left neighbour, and
        // both are lost once drop_object has taken it out of the layout.
        undisplay(d);
        drop_object(d);
    }
}

void ObjDisplay::drop_object(ObjObject *d)
{
    if (selected_object == d)
        selected_object = nullptr;
    if (xref_object == d)
        xref_object = nullptr;
    // The view's pop-up may have been opened on it: nothing may act on it
    // once it is gone.
    if (owner)
        owner->objects_going(d);
    animation.remove_obj_from_stack(d);
    // The object is destroyed when gone leaves scope at the end of the function, after the
    // references cleared above. The caller's pointer must not be used after this returns.
    std::unique_ptr<ObjObject> gone = layout_.remove(d);
}

void ObjDisplay::addmsg(ApdCallMessage *call)
{
    // A call before any object was placed is not drawn.
    if (!layout_.first_object)
        animation.displaymsg(call);
    layout_.first_object = 0;
}

void ObjDisplay::mark_object(long long object_id)
{
    if (ObjObject *d = getobject(object_id))
        drawing([&] { draw_pattern(d, StatePattern::objectmarked); });
}

void ObjDisplay::retmsg(Sp<ApdReturnMessage> ret)
{
    if (ApdReturnMessage *r = ret.id() > 0 ? ret.operator->() : nullptr)
        animation.retmsg(r);
}

// Every record of a notification: a notification may name several.
int ObjDisplay::ObjDisplayAddObj(void *canvas, va_list args)
{
    auto *self = static_cast<ObjDisplay *>(canvas);
    // The trigger's argument is read once from the va_list, and its type must match what the
    // trigger sends. A mismatch would not be noticed by the compiler.
    each_object(va_arg(args, ApdObjects *), [&](ApdObject &o) { self->addobj(o); });
    return 1;
}

int ObjDisplay::ObjDisplayRemoveObj(void *canvas, va_list args)
{
    auto *self = static_cast<ObjDisplay *>(canvas);
    each_object(va_arg(args, ApdObjects *), [&](ApdObject &o) { self->remobj(o); });
    return 1;
}

int ObjDisplay::ObjDisplayAddMsg(void *canvas, va_list args)
{
    auto *self = static_cast<ObjDisplay *>(canvas);
    each_record<ApdCallMessage>(va_arg(args, VOrdCollect *), [&](ApdCallMessage &m) { self->addmsg(&m); });
    return 1;
}

int ObjDisplay::ObjDisplayAddReturn(void *canvas, va_list args)
{
    auto *self = static_cast<ObjDisplay *>(canvas);
    each_record<ApdReturnMessage>(va_arg(args, VOrdCollect *), [&](ApdReturnMessage &r) { self->retmsg(&r); });
    return 1;
}

int ObjDisplay::ObjDisplayMarkObject(void *canvas, va_list args)
{
    if (auto *o = va_arg(args, Sp<ApdObject> *); o && o->id() > 0)
        static_cast<ObjDisplay *>(canvas)->mark_object(o->id());
    return 1;
}

// ---------------------------------------------------------------- the animation's canvas

int ObjDisplay::has_constructor(long long object_id, long type, DisplayObject *drawn)
{
    // A drawn object answers from its own copy without asking for the record. Otherwise the record
    // is looked up by id and type, and an unknown object counts as having no constructor.
    if (drawn)
        return static_cast<ObjObject *>(drawn)->has_constructor;
    if (object_id <= 0)
        return 0;
    Sp<ApdObject> object(object_id, type);
    ApdObject *record = object.operator->();
    return record ? record->has_constructor() : 0;
}

void ObjDisplay::offsets(int *ox, int *oy, int *sx, int *sy) const
{
    // On the screen minus the visible part's corner, on paper the page's.
    *ox = toWindowX(0), *oy = toWindowY(0);
    *sx = shift_x, *sy = shift_y;
}

bool ObjDisplay::is_global(DisplayObject *d) const
{
    ApplicationDatabase *db = database();
    if (!d || !db)
        return false;
    return d->id == (replay_ ? db->global_replay_object_id() : db->global_object_id());
}

void ObjDisplay::begin_drawing()
{
    // The depth is counted up before the port is tested, so each call must be paired with
    // end_drawing even when no port was opened. With drawPort_ already set, as inside drawarea,
    // the existing port is used.
    if (portDepth_++ > 0 || drawPort_)
        return;
    if (!realized(widget()))
        return;
    if (!ownPort_)
        ownPort_ = new VPort;
    if (ownPort_->openOn(static_cast<VWindow *>(this)))
        drawPort_ = ownPort_;
}

void ObjDisplay::end_drawing()
{
    // Only the outermost call may close the port. For a nesting of two, the first end takes the
    // depth from 2 to 1 and returns, and the second reaches 0.
    if (portDepth_ == 0 || --portDepth_ > 0)
        return;
    // A port lent by drawarea is not ownPort_ and is left open for its owner.
    if (drawPort_ == ownPort_ && ownPort_) {
        ownPort_->close();
        drawPort_ = nullptr;
    }
}

void ObjDisplay::draw_pattern(DisplayObject *d, StatePattern pattern)
{
    if (!d || d->hidden())
        return;
    draw_picture(static_cast<ObjObject *>(d), d->patternState(pattern));
}

void ObjDisplay::unhighlight(DisplayObject *d)
{
    if (!d || d->hidden())
        return;
    int ox, oy, sx, sy, w, h;
    offsets(&ox, &oy, &sx, &sy);
    d->arrow_picture_size(&w, &h);
    // Clears the picture's box, centred on the object, with one extra pixel each way. A 32 by 32
    // picture at (100, 100) clears 33 by 33 from (84, 84), before offsets. The plain picture is
    // then drawn on the cleared ground.
    erase_area(d->x + ox + sx - w / 2, d->y + oy + sy - h / 2, w + 1, h + 1);
    draw_picture(static_cast<ObjObject *>(d), d->unhighlightState());
}

void ObjDisplay::add_message(DisplayObject *d, ApdCallMessage *call)
{
    auto *o = static_cast<ObjObject *>(d);
    // The pile keeps drawing positions: it is drawn where the view is.
    if (!o->addmsg(call->id(), call->name() != nullptr, 0, 0, 0, 0))
        return;
    // The name is kept by call id because the pile holds only ids and positions; measure and the
    // printed labels look it up here.
    o->call_names[call->id()] = call->name();
    if (windowed() && o->not_hidden())
        if (LabelWindow *w = owner->make_message_window(this, call, 0, 0)) {
            if (!o->labels)
                o->labels = std::make_unique<ObjObject::Labels>();
            o->labels->messages.emplace_back(call->id(), w);
        }
    measure(o);
    set_scrollbar_sizes(o, 0, 0);
    draw_name_and_messages(o);
}

void ObjDisplay::remove_message(DisplayObject *d, long long call_id)
{
    auto *o = static_cast<ObjObject *>(d);
    int x, y, w, h;
    // Taken before the message leaves the pile: the area to erase must cover the pile as it was
    // drawn, and a shorter pile may have a smaller footprint.
    footprint(o, false, &x, &y, &w, &h);
    o->msgreturn(call_id);
    if (o->labels) {
        // The newest window of the call goes; the one below it comes up.
        auto &pile = o->labels->messages;
        // Searched from the newest end, since one call may have several windows. A reverse
        // iterator's base lies one past its element, so next(m).base() is the element itself: for
        // index 1 of 3, m.base() is index 2 and next(m).base() is index 1.
        for (auto m = pile.rbegin(); m != pile.rend(); ++m)
            if (m->first == call_id) {
                m->second->retire();
                pile.erase(std::next(m).base());
                break;
            }
        if (!pile.empty() && !pile.back().second->label_window()->isHidden())
            pile.back().second->label_window()->bringToTop();
    }
    // The pile is all the message windows open on the object: a call name
    // stays as long as a window of its call does.
    bool still = false;
    for (auto &m : o->message_windows())
        still = still || m.first == call_id;
    if (!still)
        o->call_names.erase(call_id);
    int ox, oy, sx, sy;
    offsets(&ox, &oy, &sx, &sy);
    // The strip starts under the picture, so picture and name are spared. With a 32-pixel picture
    // at y 100 and an arrow length of 6 it starts at 122. If the footprint's top is 52 and its
    // height 97, 149 - 122 = 27 rows are cleared, down to row 148.
    const int below = o->y + o->half_bitmap_height + o->settings.arrow_length;
    erase_area(x + ox + sx, below + oy + sy, w, y + h - below);
    measure(o);
    draw_name_and_messages(o);
    o->redraw(ox, oy, sx, sy, this, printing());
}

void ObjDisplay::free_messages(DisplayObject *d)
{
    auto *o = static_cast<ObjObject *>(d);
    // Ends because each msgreturn takes an entry off the pile. The id is read afresh each time, as
    // the pile changes under the loop.
    while (!o->message_windows().empty())
        o->msgreturn(o->message_windows().back().first);
    o->call_names.clear();
    if (o->labels) {
        for (auto &m : o->labels->messages)
            m.second->retire();
        o->labels->messages.clear();
    }
    measure(o);
}

void ObjDisplay::bring_into_view(DisplayObject *d)
{
    auto *o = static_cast<ObjObject *>(d);
    checkpos(o);
    shiftdisplay(o);
}

void ObjDisplay::update_window()
{
    // XFlush sends the queued requests to the display without waiting for them to be carried out.
    // Before the widget is realized there is no window to bring up to date.
    if (realized(widget()))
        XFlush(XtDisplay(widget()));
}

void ObjDisplay::remove_deleted(DisplayObject *d)
{
    auto *o = static_cast<ObjObject *>(d);
    undisplay(o);
    drop_object(o);
}

// ---------------------------------------------------------------- drawing

BaseBitMap *ObjDisplay::picture(ObjObject *d, int state)
{
    PictureSubject s;
    s.class_name = d->class_name;
    s.memory_type = d->memory_type;
    return pictures_.findBitMap(s, state);
}

void ObjDisplay::draw_picture(ObjObject *d, int state)
{
    if (d->hidden())
        return;
    // The picture is fetched again only when the state changes or none is held. This happens
    // before the port is tested, so the state is remembered even when nothing can be drawn.
    if (state != d->drawn_state || !d->bitmap) {
        d->drawn_state = state;
        d->bitmap = picture(d, state);
    }
    if (!drawPort_)
        return;
    int ox, oy, sx, sy;
    offsets(&ox, &oy, &sx, &sy);
    PortSink sink(drawPort_);
    // The cluster's picture goes first, at the same centre, so that the object's own picture lies
    // over it.
    if (d->cluster_bitmap)
        d->cluster_bitmap->draw(&sink, d->x + ox + sx, d->y + oy + sy);
    if (d->bitmap)
        d->bitmap->draw(&sink, d->x + ox + sx, d->y + oy + sy);
}

// Cuts the name from its end until it fits before the next object to the right. With 80 pixels
// between the centres and an average character width of 8, the room is 76, so the text may be 73
// wide. It may shrink to nothing.
std::string ObjDisplay::label_of(ObjObject *d)
{
    std::string text = d->name;
    ObjObject *right = expandnames ? nullptr : righthand_neighbour(d);
    if (!right || !font_)
        return text;
    // The room up to the next object, less half a character.
    int room = right->x - d->x - font_->averageWidth() / 2;
    int w = 0, h = 0;
    while (!text.empty()) {
        font_->textExtents(text.c_str(), -1, &w, &h);
        if (w + 3 <= room)
            break;
        text.pop_back();
    }
    return text;
}

// Works out how wide the name and the pile are. With no font or display the widths stay as they
// were. Message windows, where there are any, are measured in place of the call names, and
// text_extent ends as the widest of all.
void ObjDisplay::measure(ObjObject *d)
{
    if (!font_ || !notifier.display())
        return;
    int w = 0, h = 0;
    font_->textExtents(d->name.c_str(), -1, &w, &h);
    d->name_width = d->name.empty() ? 0 : w + 3;
    if (d->labels && d->labels->name) {
        // The name window as it is, border included.
        d->labels->name->getsize(&w, &h);
        d->name_width = w + 2;
    }
    d->text_extent = d->name_width;
    if (d->labels && !d->labels->messages.empty()) {
        const auto &pile = d->labels->messages;
        for (size_t i = 0; i < pile.size(); ++i) {
            pile[i].second->getsize(&w, &h);
            // Entries are staggered by 4 pixels up to the last visible step. With max_messages 3,
            // five messages use steps 0, 1, 2, 2, 2 and so offsets 0, 4, 8, 8, 8.
            int j = std::min(int(i), std::max(d->settings.max_messages - 1, 0));
            d->text_extent = std::max(d->text_extent, w + 2 + 4 * j);
        }
        return;
    }
    const int n = int(d->message_windows().size());
    for (int i = 0; i < n; ++i) {
        auto it = d->call_names.find(d->message_windows()[size_t(i)].first);
        if (it == d->call_names.end())
            continue;
        font_->textExtents(it->second.c_str(), -1, &w, &h);
        int j = std::min(i, std::max(d->settings.max_messages - 1, 0));
        d->text_extent = std::max(d->text_extent, w + 8 + 4 * j);
    }
}

void ObjDisplay::draw_name_and_messages(ObjObject *d)
{
    if (d->hidden())
        return;
    // On the screen the view's windows label the object; a printed page
    // has the labels written on it.
    if (windowed() && !printing()) {
        d->name_window_pending = 0;
        place_labels(d);
        return;
    }
    if (!drawPort_)
        return;
    d->name_window_pending = 0;
    int ox, oy, sx, sy;
    offsets(&ox, &oy, &sx, &sy);
    drawPort_->useFont(font_.get());
    drawPort_->useColor(VColor(0, 0, 0));
    WindowPlace at = d->name_window_place(ox, oy, sx, sy);
    std::string label = label_of(d);
    if (!label.empty())
        drawPort_->wrtText(label.c_str(), at.x, at.y);
    // The message pile below the picture, the newest on top.
    const auto &pile = d->message_windows();
    const int h = font_ ? font_->height() : 12;
    VBrush paper(VColor(255, 255, 255));
    for (const auto &m : pile) {
        auto it = d->call_names.find(m.first);
        const std::string text = it == d->call_names.end() ? std::string() : it->second;
        int tw = 0, th = 0;
        drawPort_->textExtents(text.c_str(), -1, &tw, &th);
        const int mx = m.second.x + ox + sx, my = m.second.y + oy + sy;
        // Each box is erased to white before it is drawn, so a later, newer message covers what it
        // overlaps. A text 50 wide gets a box 56 wide, with 3 pixels on either side.
        drawPort_->eraseRect(mx, my, tw + 6, h + 2, &paper);
        drawPort_->useColor(VColor(0, 0, 0));
        drawPort_->rectangle(mx, my, tw + 6, h + 2, false);
        drawPort_->wrtText(text.c_str(), mx + 3, my + 1);
    }
}

void ObjDisplay::hide_labels(ObjObject *d)
{
    if (!d->labels)
        return;
    if (d->labels->name && !d->labels->name->label_window()->isHidden())
        d->labels->name->label_window()->hide();
    for (auto &m : d->labels->messages)
        if (!m.second->label_window()->isHidden())
            m.second->label_window()->hide();
}

// Makes, moves, shows or hides the label windows of one object to suit the visible part. Windows
// made earlier are hidden, not destroyed, when the object goes out of sight.
void ObjDisplay::place_labels(ObjObject *d)
{
    if (!windowed() || !realized(widget()))
        return;
    int ox, oy, sx, sy, cw = 0, ch = 0;
    offsets(&ox, &oy, &sx, &sy);
    clientSize(&cw, &ch);
    // In sight: the picture, its name above and its pile below near the
    // visible part (windows far outside it are not made).
    const ObjLayoutSettings &l = layout_.settings;
    const int wx = d->x + ox + sx, wy = d->y + oy + sy;
    // The margin around the client area grows with the text, since a long label can be in sight
    // while its object is not. A deltax of 40, a cell of 32 and text of 60 keep labels up to 132
    // pixels outside.
    const int mx = l.deltax + l.cell_width + d->text_extent, my = l.deltay + l.cell_height;
    if (d->hidden() || d->x < 0 || d->y < 0 || wx < -mx || wx > cw + mx || wy < -my || wy > ch + my) {
        hide_labels(d);
        return;
    }
    if (!d->labels)
        d->labels = std::make_unique<ObjObject::Labels>();
    ObjObject::Labels &w = *d->labels;
    WindowPlace at = d->name_window_place(ox, oy, sx, sy);
    // The room up to the next object to the right, unless names are shown
    // whole.
    ObjObject *right = expandnames ? nullptr : righthand_neighbour(d);
    // A width of 0 stands for no limit: no right neighbour, or names shown whole. A real room is
    // kept at 1 or more so that crowded objects are not mistaken for that case.
    const int room = right ? std::max(DisplayObject::width_to_neighbour(d, right), 1) : 0;
    bool made = false;
    if (!w.name && !d->name.empty()) {
        w.name = owner->make_name_window(this, d->name.c_str(), room, at.x, at.y);
        made = w.name != nullptr;
    } else if (w.name) {
        w.name->set_max_width(room);
        w.name->move_window(at.x, at.y);
    }
    if (w.name && w.name->label_window()->isHidden())
        w.name->label_window()->show();
    const auto &pile = d->message_windows();
    for (auto &m : w.messages) {
        // Its place in the pile (the calls keep their order).
        for (const auto &p : pile)
            if (p.first == m.first) {
                m.second->move_window(p.second.x + ox + sx, p.second.y + oy + sy);
                break;
            }
        // Raised only when it comes back from hiding. Going through the windows from oldest to
        // newest puts the newest on top when the pile reappears.
        if (m.second->label_window()->isHidden()) {
            m.second->label_window()->show();
            m.second->label_window()->bringToTop();
        }
    }
    // A new name window sets the name's width from its real size, so the text extent is brought up
    // to date at once.
    if (made)
        measure(d);
}

void ObjDisplay::view_moved()
{
    if (!windowed())
        return;
    for (auto &d : layout_.objects())
        place_labels(d.get());
}

// Gives the box, in drawing coordinates, that holds the picture, name, pile and entering arrows.
// at_old chooses the place last painted, for erasing.
void ObjDisplay::footprint(const ObjObject *d, bool at_old, int *x, int *y, int *w, int *h) const
{
    const int px = at_old ? d->old_x : d->x, py = at_old ? d->old_y : d->y;
    int pw, ph;
    d->arrow_picture_size(&pw, &ph);
    const DisplaySettings &s = d->settings;
    // Entering arrows reach out about one picture plus shaft and head.
    const int reach = std::max(pw, ph) + s.arrow_length + s.head_length + 2;
    const int labelLeft = px - pw / 2 - d->name_dx;
    const int left = std::min(labelLeft, px - reach);
    const int right = std::max({labelLeft + d->text_extent + 4, px + reach, px + d->text_extent + 8});
    const int fontH = font_ ? font_->height() + 4 : 16;
    const int top = std::min(py - ph / 2 - d->name_dy, py - reach);
    const int pile = int(d->message_windows().size());
    const int bottom = std::max(py + reach, py + ph / 2 + s.arrow_length + 4 * std::min(pile, s.max_messages) +
                                                (pile ? fontH : 0) + 2);
    *x = left, *y = top, *w = right - left + 1, *h = bottom - top + 1;
}

void ObjDisplay::erase_area(int x, int y, int w, int h)
{
    // Paper needs no erasing, and without a port there is nothing to clear.
    if (!drawPort_ || printing() || w <= 0 || h <= 0)
        return;
    drawPort_->eraseRect(x, y, w, h, &background_brush);
}

void ObjDisplay::segments(const arrows::Segments &lines, Pen pen)
{
    if (!drawPort_)
        return;
    VPen p(pen == Blue ? arrowColour() : pen == Background ? backgroundColour() : VColor(0, 0, 0));
    drawPort_->usePen(&p);
    for (const arrows::Segment &s : lines) {
        drawPort_->moveTo(s.x1, s.y1);
        drawPort_->lineTo(s.x2, s.y2);
    }
    // The pen p is local, so the port is made to let go of it before the function returns.
    drawPort_->usePen(nullptr);
}

void ObjDisplay::display(ObjObject *d)
{
    if (d->hidden())
        return;
    // The selected and cross-referenced objects get their own states, so display must run again
    // when either pointer changes. A negative state draws no picture, but the labels are still
    // placed.
    int state = d->displayState(printing(), d == selected_object, d == xref_object);
    if (state >= 0)
        draw_picture(d, state);
    draw_name_and_messages(d);
}

void ObjDisplay::undisplay(ObjObject *d)
{
    int x, y, w, h, ox, oy, sx, sy;
    offsets(&ox, &oy, &sx, &sy);
    footprint(d, true, &x, &y, &w, &h);
    drawing([&] { erase_area(x + ox + sx, y + oy + sy, w, h); });
    // The left neighbour's name may use the room now.
    if (ObjObject *left = lefthand_neighbour(d))
        drawing([&] { draw_name_and_messages(left); });
}

int ObjDisplay::drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port)
{
    // The earlier port is put back at the end, so an exposure arriving during another drawing does
    // not take that drawing's port away.
    VPort *was = drawPort_;
    drawPort_ = port;
    int drawn = 0;
    int ox, oy, sx, sy;
    offsets(&ox, &oy, &sx, &sy);
    for (auto &d : layout_.objects()) {
        if (busy)
            break;
        if (d->hidden())
            continue;
        // Only what meets the area: an exposure, or the part printed.
        int fx, fy, fw, fh;
        footprint(d.get(), false, &fx, &fy, &fw, &fh);
        // Boxes that merely touch do not count as meeting. For an area from x 100 with width 50, a
        // footprint ending at 100 or starting at 150 is skipped.
        if (fx + fw <= x || fx >= x + w || fy + fh <= y || fy >= y + h)
            continue;
        display(d.get());
        animation.drawarrows(d.get(), ox, oy, sx, sy, printer != nullptr);
        drawn = 1;
    }
    drawPort_ = was;
    return drawn;
}

void ObjDisplay::updateall()
{
    if (layout_.empty())
        return;
    animation.remapangle(0);
    drawing([&] {
        for (auto &d : layout_.objects()) {
            display(d.get());
            animation.drawarrows(d.get());
        }
    });
}

void ObjDisplay::redraw(int keep_layout)
{
    if (!keep_layout) {
        position();
        erase();
    }
    // The stack is taken off the screen while the animation still knows it. Only then is the
    // animation cleared and the stack built again from the database, before updateall paints the
    // objects and arrows.
    drawing([&] { animation.remove_stack(); });
    animation.clear();
    drawing([&] { animation.create_stack(database()); });
    updateall();
    size_warned = 0;
}

int ObjDisplay::create_stack_later()
{
    int n = 0;
    drawing([&] { n = animation.create_stack(database()); });
    return n;
}

void ObjDisplay::clear()
{
    // busy keeps drawarea off the objects while they are being destroyed. The owner is told with
    // null, meaning no single object, and the selection and animation let go before the layout is
    // emptied.
    busy = 1;
    if (owner)
        owner->objects_going(nullptr);
    selected_object = xref_object = nullptr;
    animation.clear();
    layout_.clear();
    erase();
    // Back to the empty state: calls are ignored again until addobj places an object.
    layout_.first_object = 1;
    busy = 0;
}

// The windows are resized before measuring, since measure takes their present sizes. The labels of
// changed width may overlap old drawing, so the whole canvas is erased and painted again.
void ObjDisplay::expand_names()
{
    for (auto &d : layout_.objects()) {
        if (d->labels)
            for (auto &m : d->labels->messages)
                m.second->resize_window(short(expandnames));
        measure(d.get());
    }
    set_scrollbar_extent();
    erase();
    updateall();
}

void ObjDisplay::full_message_names()
{
    for (auto &d : layout_.objects())
        if (d->labels)
            for (auto &m : d->labels->messages)
                m.second->change_message(short(fullmessagenames), &background_brush);
    // Changing the text may change the window widths. This call measures the objects with message
    // windows again before it sets the extent.
    set_scrollbar_extent();
    erase();
    updateall();
}

void ObjDisplay::resetClusterBitmaps()
{
    pictures_.clear();
    for (auto &d : layout_.objects()) {
        // draw_picture reuses a held picture while the state is unchanged. Dropping the pointer
        // and the state makes it ask the emptied picture store again.
        d->bitmap = nullptr;
        d->drawn_state = -1;
    }
    erase();
    updateall();
}
