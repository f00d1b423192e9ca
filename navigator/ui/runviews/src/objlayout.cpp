// The ordered object canvas's objects, layouts and searches.
#include "navrunviews/objlayout.h"

#include <model/apdclass.h>
#include <model/apdobj.h>

#include <algorithm>

ObjObject::ObjObject(ApdObject &record) : type(record.thing_type()), class_(record.classp())
{
    id = record.id();
    name = record.name() ? record.name() : "";
    instance = record.instance();
    memory_type = record.memory_type();
    has_constructor = record.has_constructor();
    class_id = class_.id();
    if (class_.id() > 0)
        if (ApdClass *c = class_.operator->())
            class_name = c->name() ? c->name() : "";
    set_state(record.state());
}

ObjObject::ObjObject(long long object_id, const std::string &object_name, long long cls, const std::string &cls_name,
                     int inst, int constructor)
    : name(object_name), class_name(cls_name), class_id(cls), instance(inst), has_constructor(constructor),
      class_(cls, APD_CLASS)
{
    id = object_id;
}

ObjObject::Labels::~Labels()
{
    // A window may be inside its own call-back (a pop-up command that waits
    // for the engine while the object goes): the kit deletes it later.
    if (name)
        name->retire();
    for (auto &m : messages)
        m.second->retire();
}

void ObjObject::set_state(int s)
{
    state = s;
    // The ordered canvas follows the creation tree: deleted with its
    // creation children (4) or with both kinds (5).
    deleted_while_active = s == 2;
    deleted_with_children = s == 4 || s == 5;
}

// ---------------------------------------------------------------- the set

ObjObject *ObjLayout::add(std::unique_ptr<ObjObject> object)
{
    if (!object || index_.count(object->id))
        return nullptr;
    ObjObject *d = object.get();
    index_[d->id] = d;
    objects_.push_back(std::move(object));
    return d;
}

std::unique_ptr<ObjObject> ObjLayout::remove(ObjObject *object)
{
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto &o) { return o.get() == object; });
    if (it == objects_.end())
        return nullptr;
    std::unique_ptr<ObjObject> out = std::move(*it);
    objects_.erase(it);
    index_.erase(out->id);
    return out;
}

void ObjLayout::clear()
{
    index_.clear();
    objects_.clear();
}

ObjObject *ObjLayout::find(long long id) const
{
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- placing

bool ObjLayout::place_first(ObjObject *d)
{
    if (d->hidden()) {
        // Out of the way, and no row's place taken.
        d->x = d->y = 0;
        d->row_index = 0;
    } else if (first_object || objects_.empty()) {
        d->x = settings.start_x(), d->y = settings.start_y();
    } else {
        return false;
    }
    return true;
}

void ObjLayout::position_temporal(ObjObject *d)
{
    const ObjLayoutSettings &s = settings;
    if (place_first(d)) {
        d->row_index = 0;
        return;
    }
    ObjObject *p = bottom_right_object();
    if (p->row_index != s.objects_per_row - 1) {
        d->x = p->x + s.deltax + s.cell_width, d->y = p->y;
        d->row_index = p->row_index + 1;
    } else {
        d->x = s.start_x(), d->y = p->y + s.deltay + s.cell_height;
        d->row_index = 0;
    }
}

void ObjLayout::position_by_class(ObjObject *d)
{
    const ObjLayoutSettings &s = settings;
    // The row index stays as the temporal layout left it.
    if (place_first(d))
        return;
    if (ObjObject *b = bottommost_object_of_class(d->class_id))
        d->x = b->x, d->y = b->y + s.deltay + s.cell_height;
    else
        d->x = furthestx() + s.deltax + s.cell_width, d->y = s.start_y();
}

void ObjLayout::initxys()
{
    for (auto &d : objects_)
        d->x = d->y = -1;
}

void ObjLayout::resetxys()
{
    for (auto &d : objects_)
        d->old_x = d->x, d->old_y = d->y;
}

bool ObjLayout::relayout(bool by_class_layout, long long global_object_id)
{
    first_object = 1;
    if (!by_class_layout)
        by_class = 0;
    if (objects_.empty()) {
        if (by_class_layout)
            by_class = 1;
        return false;
    }
    initxys();
    ObjObject *global = nullptr;
    for (auto &d : objects_)
        if (d->id == global_object_id) {
            global = d.get();
            by_class_layout ? position_by_class(global) : position_temporal(global);
            first_object = 0;
            break;
        }
    if (by_class_layout)
        by_class = 1;
    for (auto &d : objects_) {
        if (d.get() == global)
            continue;
        by_class_layout ? position_by_class(d.get()) : position_temporal(d.get());
        // Without the global object (a replay's root may be another) the
        // first object placed takes the start, the others follow it,
        // rather than all of them piling up there.
        if (d->not_hidden())
            first_object = 0;
    }
    return true;
}

// ---------------------------------------------------------------- searches

// The search the first three share: the candidate starts as the first
// object of the set (hidden or not), and a visible object that `better`
// prefers replaces it.
template <class Better>
ObjObject *ObjLayout::best_of(Better better) const
{
    if (objects_.empty())
        return nullptr;
    ObjObject *best = objects_.front().get();
    for (auto &d : objects_)
        if (d->not_hidden() && better(d.get(), best))
            best = d.get();
    return best;
}

ObjObject *ObjLayout::rightmost_object(int with_text) const
{
    auto extent = [&](const ObjObject *d) { return d->x + (with_text ? d->text_extent : 0); };
    // Ties keep the earlier object.
    return best_of([&](const ObjObject *d, const ObjObject *best) { return extent(d) > extent(best); });
}

ObjObject *ObjLayout::bottom_right_object() const
{
    // Ties go to the later object.
    return best_of([](const ObjObject *d, const ObjObject *best) {
        return d->y > best->y || (d->y == best->y && d->x >= best->x);
    });
}

ObjObject *ObjLayout::bottommost_object() const
{
    return best_of([](const ObjObject *d, const ObjObject *best) {
        return d->y + d->msg_size() >= best->y + best->msg_size();
    });
}

ObjObject *ObjLayout::bottommost_object_of_class(long long class_id) const
{
    ObjObject *best = nullptr;
    int best_y = 0;
    for (auto &d : objects_)
        if (d->class_id == class_id && d->y >= best_y && d->not_hidden()) {
            best = d.get();
            best_y = d->y;
        }
    return best;
}

int ObjLayout::furthestx() const
{
    ObjObject *d = rightmost_object(0);
    return d ? d->x : 0;
}

int ObjLayout::maximum_extent() const
{
    int most = 0;
    for (auto &d : objects_)
        most = std::max(most, d->x + d->text_extent);
    return most;
}

ObjObject *ObjLayout::neighbour(const DisplayObject *d, bool left) const
{
    if (!d)
        return nullptr;
    ObjObject *best = nullptr;
    for (auto &o : objects_) {
        if (o->hidden() || o->y != d->y)
            continue;
        bool beyond = left ? o->x < d->x : o->x > d->x;
        bool closer = !best || (left ? o->x > best->x : o->x < best->x);
        if (beyond && closer)
            best = o.get();
    }
    return best;
}

ObjObject *ObjLayout::lefthand_neighbour(const DisplayObject *d) const { return neighbour(d, true); }
ObjObject *ObjLayout::righthand_neighbour(const DisplayObject *d) const { return neighbour(d, false); }

ObjObject *ObjLayout::getObjAt(int px, int py, int ox, int oy) const
{
    for (auto &d : objects_) {
        int w, h;
        d->arrow_picture_size(&w, &h);
        const int hw = w / 2, hh = h / 2;
        if (ox + d->x - hw <= px && px <= ox + d->x + hw && oy + d->y - hh <= py && py <= oy + d->y + hh)
            return d->hidden() ? nullptr : d.get();
    }
    return nullptr;
}
