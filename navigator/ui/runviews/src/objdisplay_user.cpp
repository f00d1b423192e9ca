// The ordered object canvas's side of the user: picking an object with
// the pointer or the keyboard, hiding and revealing, the filter's marks,
// the cross-reference from another view, and printing.
#include "navrunviews/objdisplay.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navviewbase/hiddenobj.h>
#include <navwidgets/listdlg.h>
#include <navwidgets/printview.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// An object of the keyboard's list, by id, or one of its message windows,
// by its call: either may go while the list is up (the engine's
// notifications are handled meanwhile).
class Chosen : public VObject {
public:
    // The call stays 0 for an object's entry; only entries made for message windows carry one, and
    // only they have it read back.
    explicit Chosen(long long id, long long call = 0) : id(id), call(call) {}
    long long id, call;
};

// Never returns null: a key without an entry yields the static empty string, which outlives the
// call, so a caller can pass the result straight to a dialog.
const GString *message(const char *key)
{
    static const GString none("");
    const GString *t = GStringTables::GetGString(2, key);
    return t ? t : &none;
}

}  // namespace

// ---------------------------------------------------------------- selection

int ObjDisplay::execute_rmouseDn(int x, int y, ObjObject *target)
{
    if (print_view)
        return 1;
    // The keyboard path passes its object in, and x and y then go unused; a real press passes null
    // and is hit-tested here.
    if (!target)
        target = getObjAt(x, y);
    begin_drawing();
    // The old selection gets back the look its state calls for, the first match winning: excluded,
    // then on the stack, then marked, then plain. An excluded object that is also on the stack is
    // drawn as excluded. Since this precedes the new highlight, picking the same object again
    // still ends with it drawn as selected.
    if (ObjObject *was = selected_object) {
        selected_object = nullptr;
        if (was->excluded())
            draw_pattern(was, StatePattern::excluded_class);
        else if (animation.onstack(was))
            animation.drawarrows(was);
        else if (was->marked)
            draw_picture(was, kStateMarked);
        else
            unhighlight(was);
    }
    if (target) {
        draw_pattern(target, StatePattern::selected);
        selected_object = target;
    }
    end_drawing();
    if (target) {
        int sx = 0, sy = 0;
        // The menu goes where the cursor is, not at x and y, which are 0, 0 when the object was
        // picked from the keyboard's list.
        notifier.getCursorPos(&sx, &sy);
        if (owner)
            owner->popupat(target, sx, sy);
    } else if (owner) {
        // A press on empty canvas deselects, so the owner must drop its own selection as well.
        owner->disableinfomenus();
        owner->clearselected();
    }
    simulated_popup_window = nullptr;
    return 1;
}

int ObjDisplay::rmouseDn(int x, int y)
{
    if (!owner || !owner->stopped())
        return 1;
    // A real press must not be taken for one made from the keyboard, so the mark is cleared before
    // the shared path runs.
    simulated_popup_window = nullptr;
    return execute_rmouseDn(x, y, nullptr);
}

void ObjDisplay::simulate_rmouseDn(int kind)
{
    if ((kind != 0 && kind != 1) || !owner || !owner->stopped() || print_view)
        return;
    simulated_popup_window = this;
    ListDialog list(owner->view_window() ? owner->view_window() : this);
    // Owns the entries, while the list box is given raw pointers to them. Each entry is allocated
    // separately, so growth of the vector doesn't move those already added.
    std::vector<std::unique_ptr<Chosen>> ids;
    list.updating_listbox(1);
    for (auto &d : layout_.objects()) {
        if (kind == 0) {
            ids.push_back(std::make_unique<Chosen>(d->id));
            list.addto_listbox(d->name.c_str(), ids.back().get());
        } else if (d->labels) {
            for (auto &m : d->labels->messages) {
                ids.push_back(std::make_unique<Chosen>(d->id, m.first));
                list.addto_listbox(m.second->getmessage().c_str(), ids.back().get());
            }
        }
    }
    list.updating_listbox(0);
    // When set, choose runs in place of showing the list; either way the result is read from the
    // list's selected object.
    if (choose)
        choose(&list);
    else
        list.show();
    // The cast gives null when nothing was chosen. Otherwise only the id is trusted to have
    // lasted, and the object is looked up afresh.
    auto *c = dynamic_cast<Chosen *>(list.selected_object());
    // Gone while the list was up: nothing to pop up.
    ObjObject *d = c ? getobject(c->id) : nullptr;
    if (d && kind == 0) {
        execute_rmouseDn(0, 0, d);
    } else if (d && d->labels) {
        // The message is searched for again by its call, as it may have gone while its object
        // stayed; with no match nothing pops up.
        for (auto &m : d->labels->messages)
            if (m.first == c->call) {
                m.second->label_window()->rmouseDn(0, 0);
                // Leaves at once, so the loop doesn't step on through a map that the pop-up's
                // command may have changed.
                break;
            }
    }
}

int ObjDisplay::keyShiftCtrlHit(int key)
{
    // Shift is the keyboard's right button on an object, Control on a
    // message window.
    simulate_rmouseDn(key == VWindow::KeyShift ? 0 : 1);
    return 0;
}

int ObjDisplay::mouseDn(int x, int y)
{
    // Printing gets the first chance at the press; one it takes doesn't reach the owner's menus.
    if (print_press(x, y))
        return 1;
    if (owner)
        owner->enablemenus();
    return 1;
}

int ObjDisplay::mouseDbl(int x, int y)
{
    if (!owner || !owner->stopped() || print_view)
        return 1;
    // A diagnostic: the double click does nothing unless Shift, Control and Alt are all held.
    if (!notifier.keyStatus(VNotifier::KeyShift) || !notifier.keyStatus(VNotifier::KeyControl) ||
        !notifier.keyStatus(VNotifier::KeyAlt))
        return 1;
    if (!error_handler)
        return 1;
    char text[256];
    if (ObjObject *d = getObjAt(x, y)) {
        WindowPlace n = d->name_window_place(origin_x(), origin_y(), shift_x, shift_y);
        // The height is the font's plus a tenth, in whole numbers: 20 gives 22, and 9 gives 9.
        // Where a name window exists, its real rectangle replaces these computed values.
        int nx = n.x, ny = n.y, nw = d->name_width, nh = font_ ? font_->height() + font_->height() / 10 : 0;
        if (d->labels && d->labels->name)
            d->labels->name->label_window()->getWindowRect(&nx, &ny, &nw, &nh);
        snprintf(text, sizeof text, "objx %d objy %d, xcoord %d, ycoord %d         nx %d, ny %d, nw %d, nh %d", d->x,
                 d->y, origin_x(), origin_y(), nx, ny, nw, nh);
    } else {
        snprintf(text, sizeof text, "Object not found");
    }
    GString title("Object Co-ordinates"), format("%1#s");
    error_handler->titled_dialog(&title, &format, text);
    return 1;
}

int ObjDisplay::mouseMv(int x, int y, int)
{
    if (!owner || !owner->stopped() || print_view || replay_)
        return 1;
    change_pointer_for_popup(this, getObjAt(x, y) ? 1 : 0);
    return 1;
}

int ObjDisplay::mouseEnter(int)
{
    notifier.mouseTracking(true);
    return 1;
}

int ObjDisplay::mouseExit(int)
{
    notifier.mouseTracking(false);
    return 1;
}

void ObjDisplay::reset_selected() { drop_mark(selected_object); }

void ObjDisplay::reset_xreferenced() { drop_mark(xref_object); }

// Takes the pointer by reference so that the member itself is cleared, and clears it before
// drawing, so the redraw no longer finds the object recorded there.
void ObjDisplay::drop_mark(ObjObject *&marked)
{
    ObjObject *was = marked;
    marked = nullptr;
    if (was)
        drawing([&] {
            unhighlight(was);
            animation.drawarrows(was);
        });
}

void ObjDisplay::visual_xref(long long object_id, const char *object_name)
{
    ObjObject *d = getobject(object_id);
    if (!d) {
        if (error_handler)
            error_handler->warning_dialog(message("OBJECT_NOT_IN_ORDERED_VIEW_MSG"), object_name ? object_name : "");
        return;
    }
    // The scroll method is switched to a jump for this one move, then put back to the value it
    // had.
    const int method = scroll_method;
    scroll_method = ScrollJump;
    shiftdisplay(d);
    scroll_method = method;
    ObjObject *was = xref_object;
    drawing([&] {
        draw_pattern(d, StatePattern::xreferenced);
        xref_object = d;
        // When the same object is referenced twice running, this test keeps the mark just drawn
        // from being wiped.
        if (was && was != d) {
            if (was->marked)
                draw_picture(was, kStateMarked);
            else
                unhighlight(was);
            animation.drawarrows(was);
        }
    });
}

// ---------------------------------------------------------------- hiding and filtering

void ObjDisplay::set_hidden_flags(ObjObject *d)
{
    HiddenObjectManager *m = owner ? owner->hidden_objects() : nullptr;
    // With no manager, or nothing hidden, both hiding flags keep their present values; a caller
    // that wants a fresh result clears them first, as set_new_hiding does.
    if (m && m->things_hidden()) {
        d->object_hidden = m->is_object_hidden(d->class_name.c_str(), d->instance);
        d->class_hidden = m->is_class_hidden(d->class_name.c_str());
    }
    // An object without a constructor is not shown on this canvas.
    d->unconstructed = d->has_constructor ? 0 : 1;
}

// Sets the state and drops the windows, but draws nothing itself. Resetting the labels retires
// their windows instead of deleting them outright, so this can run from a command of one of those
// windows.
void ObjDisplay::hide_object(ObjObject *d)
{
    if (!d)
        return;
    d->object_hidden = 1;
    free_messages(d);
    d->labels.reset();
    d->name_window_pending = 1;
}

void ObjDisplay::hide_class(ObjObject *d)
{
    if (!d)
        return;
    // Matching is by class name, so the loop reaches d along with the others of its class.
    const std::string cls = d->class_name;
    for (auto &o : layout_.objects())
        if (o->class_name == cls) {
            o->class_hidden = 1;
            free_messages(o.get());
            o->labels.reset();
            o->name_window_pending = 1;
        }
}

// Clears the class flag alone: an object also hidden individually keeps its object_hidden flag.
void ObjDisplay::reveal_class(const char *class_name)
{
    if (!class_name)
        return;
    for (auto &o : layout_.objects())
        if (o->class_name == class_name)
            o->class_hidden = 0;
}

// The object is found by class name and instance number; the first argument is not used.
void ObjDisplay::reveal_object(const char *, const char *class_name, int instance)
{
    if (ObjObject *d = getobject(class_name, instance))
        d->object_hidden = 0;
}

void ObjDisplay::clear_hiding()
{
    for (auto &o : layout_.objects())
        o->clear_hiding();
}

void ObjDisplay::set_new_hiding()
{
    for (auto &o : layout_.objects()) {
        o->clear_hiding();
        set_hidden_flags(o.get());
    }
}

void ObjDisplay::set_class_flags(const char *class_name, int included)
{
    if (!class_name)
        return;
    drawing([&] {
        for (auto &o : layout_.objects()) {
            if (o->class_name != class_name)
                continue;
            // Set before drawing, so that the flag already holds the new state when the object is
            // redrawn.
            o->class_excluded = !included;
            if (!included)
                draw_pattern(o.get(), StatePattern::excluded_class);
            else if (animation.onstack(o.get()))
                animation.drawarrows(o.get());
            else
                unhighlight(o.get());
        }
    });
}

void ObjDisplay::clear_filtering()
{
    // One drawing spans the whole pass, and objects that weren't excluded are skipped, keeping the
    // look they have.
    drawing([&] {
        for (auto &o : layout_.objects()) {
            if (!o->excluded())
                continue;
            // Every class is traced again.
            o->class_excluded = false;
            if (animation.onstack(o.get()))
                animation.drawarrows(o.get());
            else
                unhighlight(o.get());
        }
    });
    VizoDisplay::clear_filtering();
}

// ---------------------------------------------------------------- printing

void ObjDisplay::printview()
{
    VizoDisplay::printview(owner && owner->view_window() ? owner->view_window() : this, "Ordered View");
}

void ObjDisplay::print_menus(int on)
{
    if (!owner)
        return;
    if (on)
        owner->enablemenus();
    else
        owner->enable_all(0);
}
