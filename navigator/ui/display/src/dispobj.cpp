// The drawn object's states, pictures and window places.
#include "navdisplay/dispobj.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>

#include <algorithm>
#include <cstring>

// Resets an object for a new drawing. The name offsets are copied out of the settings, and the
// name placing and moved_name_width() read the copies, so a change to one does not reach the
// other. The halves are integer divisions: a width of 33 gives 16.
void DisplayObject::initialise(const DisplaySettings &s, int max_w, int max_h)
{
    settings = s;
    max_bitmap_width = max_w;
    max_bitmap_height = max_h;
    half_bitmap_width = max_w / 2;
    half_bitmap_height = max_h / 2;
    object_hidden = class_hidden = unconstructed = 0;
    marked = 0;
    x = y = old_x = old_y = 0;
    name_dx = s.name_dx;
    name_dy = s.name_dy;
    pile.clear();
    initarrows();
}

// Picks the state to draw for a highlight request. A mark outranks exclusion, and exclusion
// outranks the state asked for: deleted_active on an object both marked and excluded gives
// kStateMarked.
int DisplayObject::patternState(StatePattern p)
{
    int own = kStateActive;
    bool excluded_first = true, marked_first = true;
    switch (p) {
    case StatePattern::active:
    case StatePattern::highlightself: own = kStateActive; break;
    case StatePattern::notactive: own = kStateNotActive; break;
    case StatePattern::deleted_with_children: own = kStateDeletedWithChildren; break;
    case StatePattern::deleted_active: own = kStateDeletedWhileActive; break;
    // Selection and cross-reference show even on a marked or excluded object, so both overrides
    // are switched off.
    case StatePattern::selected: own = kStateSelected, excluded_first = marked_first = false; break;
    case StatePattern::xreferenced: own = kStateVisualXref, excluded_first = marked_first = false; break;
    case StatePattern::excluded_class: own = kStateExcluded, excluded_first = false; break;
    // This request also changes the object: the mark stays set and decides later calls here, in
    // unhighlightState() and in displayState().
    case StatePattern::objectmarked: marked = 1, own = kStateMarked; break;
    }
    if (marked_first && marked)
        return kStateMarked;
    if (excluded_first && excluded())
        return kStateExcluded;
    return own;
}

int DisplayObject::unhighlightState() const
{
    if (marked)
        return kStateMarked;
    if (excluded())
        return kStateExcluded;
    // When both deletion flags are set, deletion while active wins.
    if (deleted_while_active)
        return kStateDeletedWhileActive;
    if (deleted_with_children)
        return kStateDeletedWithChildren;
    return kStateNotActive;
}

int DisplayObject::displayState(bool printing, bool selected_on_canvas, bool xref_on_canvas) const
{
    if (marked)
        return kStateMarked;
    if (excluded())
        return kStateExcluded;
    if (pile.empty())
        return kStateNotActive;
    // With messages piled on the object and no printing, no state is chosen; the caller must
    // handle -1 and not look up a picture with it.
    if (!printing)
        return -1;
    return selected_on_canvas ? kStateSelected : xref_on_canvas ? kStateVisualXref : kStateActive;
}

void DisplayObject::draw_bitmap(PictureSink *sink, BaseSet *set, const PictureSubject &subject, int wx, int wy,
                                int state, bool printing)
{
    // The picture is looked up only when the state changes. Without a set, drawn_state stays as it
    // was, so a later call that has one still does the lookup.
    if (state != drawn_state && set) {
        drawn_state = state;
        bitmap = set->findBitMap(subject, state);
    }
    // The cluster picture goes first so that the object's own picture lies on top.
    if (cluster_bitmap)
        cluster_bitmap->draw(sink, wx, wy, printing);
    if (bitmap)
        bitmap->draw(sink, wx, wy, printing);
}

bool DisplayObject::addmsg(long long call_id, bool call_has_name, int ox, int oy, int sx, int sy)
{
    if (hidden() || !call_has_name)
        return false;
    // Each piled window is shifted by 4 until the limit is reached. With max_messages 3,
    // successive calls get shifts 0, 4, 8, 8. The inner max keeps a limit of 0 from giving a
    // negative index.
    int i = std::min<int>(int(pile.size()), std::max(settings.max_messages - 1, 0));
    WindowPlace at{x + ox + sx + 4 * i, y + oy + sy + half_bitmap_height + settings.arrow_length + 4 * i};
    pile.emplace_back(call_id, at);
    return true;
}

void DisplayObject::msgreturn(long long call_id)
{
    for (auto it = pile.rbegin(); it != pile.rend(); ++it)
        if (it->first == call_id) {
            // The search runs from the newest entry, so a repeated id loses its latest one.
            // next(it).base() is the forward iterator to that same element; erasing invalidates
            // the loop's iterators, hence the break.
            pile.erase(std::next(it).base());
            break;
        }
}

void DisplayObject::move_message_windows(int ox, int oy, int sx, int sy)
{
    // Places follow from the index, which closes gaps left by msgreturn(). The formula must stay
    // the same as in addmsg().
    for (size_t i = 0; i < pile.size(); ++i) {
        int j = std::min<int>(int(i), std::max(settings.max_messages - 1, 0));
        pile[i].second = {x + ox + sx + 4 * j, y + oy + sy + half_bitmap_height + settings.arrow_length + 4 * j};
    }
}

int DisplayObject::msg_size() const
{
    // With an arrow of 20, a limit of 3 and 5 messages this is 20 + 12 + 14 = 46.
    return settings.arrow_length + 4 * std::min<int>(int(pile.size()), settings.max_messages) + 14;
}

WindowPlace DisplayObject::name_window_place(int ox, int oy, int sx, int sy) const
{
    return {x + ox + sx - half_bitmap_width - name_dx, y + oy + sy - half_bitmap_height - name_dy};
}

int DisplayObject::width_to_neighbour(const DisplayObject *self, const DisplayObject *right)
{
    return right ? right->x - self->x : 0;
}

int DisplayObject::moved_name_width(const DisplayObject *right) const
{
    return right ? right->x - x - name_dx - half_bitmap_width : 0;
}

int DisplayObject::erase_width(const DisplayObject *self, const DisplayObject *left, const DisplayObject *right,
                               bool removing)
{
    // Without a left neighbour there is nothing to measure from. Removing the object widens the
    // stretch from left-to-self to left-to-right, and is 0 if no right neighbour exists.
    if (!left)
        return 0;
    if (!removing)
        return self->x - left->x;
    return right ? right->x - left->x : 0;
}

NameWindowSize name_window_size(int text_width, bool has_label, int font_width, int font_height, bool no_width_limit,
                                int max_width)
{
    NameWindowSize s{has_label ? text_width + 3 : 0, font_height + font_height / 10};
    // A max_width of 0 also means no limit. Text of 50 asks for 53; with a maximum of 40 and a
    // font width of 8 it is cut to 36.
    if (!no_width_limit && max_width != 0)
        s.width = std::min(s.width, max_width - font_width / 2);
    return s;
}

NameFont name_window_font(const char *global_face)
{
    int size = global_face && strcmp(global_face, "gothic") == 0 ? 6 : 16;
    return {profile_int("ObjectName", "fontsize", size), profile_int("ObjectName", "bold", 1)};
}

int name_window_pen(CanvasKind kind, bool replay)
{
    switch (kind) {
    case CanvasKind::reference_tree: return replay ? 1 : 3;
    case CanvasKind::creation_tree: return replay ? 2 : 4;
    case CanvasKind::ordered: return replay ? 5 : 6;
    case CanvasKind::cluster: return 7;
    case CanvasKind::other: break;
    }
    report_fault("namewindow", __LINE__, "vizodisplay is incorrect class");
    return 0;
}
