// The ordered object canvas apart from its window: the drawn objects in
// the order they came (creation order, which the temporal layout follows),
// their two layouts and the searches the layouts and the user's commands
// make over them. Positions are the centres of the pictures in canvas
// coordinates (32 bits); (-1, -1) is an object not placed yet, (0, 0) a
// hidden one.
#pragma once

#include "navdisplay/dispobj.h"
#include "navrunviews/labelwin.h"
#include "navdisplay/vizodisplay.h"

#include <model/apdclass.h>
#include <model/pio.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ApdObject;

// One run-time object on the ordered canvas, with what the canvas shows of
// its record: the record of a notification lives only as long as its
// trigger, so its fields are copied here.
class ObjObject : public DisplayObject, public CanvasItem {
public:
    // The windows that label the object when its view makes them: its name
    // window, made when it first comes into sight, and one message window
    // per call open on it (in the pile's order). They are retired with
    // the object, or when it is hidden.
    struct Labels {
        Labels() = default;
        Labels(const Labels &) = delete;
        Labels &operator=(const Labels &) = delete;
        ~Labels();
        LabelWindow *name = nullptr;
        std::vector<std::pair<long long, LabelWindow *>> messages;
    };

    ObjObject() = default;
    // From a record (its class's name is asked of the class record).
    explicit ObjObject(ApdObject &record);
    // A drawn object of the given name and class, for tests and layouts.
    ObjObject(long long id, const std::string &name, long long class_id, const std::string &class_name,
              int instance, int has_constructor = 1);

    // The record's life state (0 live, 1 deleted, 2 deleted while active,
    // 3-5 deleted with children) and the flags the canvas draws from it.
    void set_state(int state);
    // The class record (its tracing flag changes during a run).
    Sp<ApdClass> &classp() { return class_; }

    // CanvasItem
    int itemX() const override { return x; }
    int itemY() const override { return y; }
    int nameAndTextExtent() const override { return text_extent; }
    int nameWidth() const override { return name_width; }
    int msgSize() const override { return msg_size(); }
    void pictureSize(int *w, int *h) const override { arrow_picture_size(w, h); }
    long long itemObjectId() const override { return id; }

    long type = APD_OBJECT;
    std::string name, class_name;
    long long class_id = 0;
    int instance = 0, memory_type = 0, has_constructor = 1, state = 0;
    int row_index = 0;
    int name_window_pending = 1;
    // Widths of the name label and of the widest of name and messages, as
    // the canvas's font measured them.
    int name_width = 0, text_extent = 0;
    // The names of the calls open on the object, by call id (the message
    // pile keeps their places).
    std::map<long long, std::string> call_names;
    std::unique_ptr<Labels> labels;

private:
    Sp<ApdClass> class_;
};

struct ObjLayoutSettings {
    int objects_per_row = 5;
    // The object cell: the largest picture of the application.
    int cell_width = 32, cell_height = 32;
    int deltax = 80, deltay = 80;
    int start_x() const { return cell_width + 75; }
    int start_y() const { return cell_height + 50; }
};

class ObjLayout {
public:
    // The objects in set order (owned).
    const std::vector<std::unique_ptr<ObjObject>> &objects() const { return objects_; }
    bool empty() const { return objects_.empty(); }
    int count() const { return int(objects_.size()); }
    // Adds an object (none of the same id is there yet: a second one is
    // refused and null answered).
    ObjObject *add(std::unique_ptr<ObjObject> object);
    // Takes an object out of the set; the caller deletes it.
    std::unique_ptr<ObjObject> remove(ObjObject *object);
    void clear();
    ObjObject *find(long long id) const;

    // ---- placing ----
    void position_temporal(ObjObject *d);
    void position_by_class(ObjObject *d);
    void position(ObjObject *d) { by_class ? position_by_class(d) : position_temporal(d); }
    void initxys();
    void resetxys();
    // The whole set placed again: the global object first (at the start
    // position), then every other object in set order. False for an empty
    // set (only the flags change).
    bool relayout(bool by_class_layout, long long global_object_id);

    // ---- searches (none for an empty set) ----
    ObjObject *rightmost_object(int with_text) const;
    ObjObject *bottom_right_object() const;
    ObjObject *bottommost_object() const;
    ObjObject *bottommost_object_of_class(long long class_id) const;
    int furthestx() const;
    int maximum_extent() const;
    // The next visible object to the left or the right at exactly d's y.
    ObjObject *lefthand_neighbour(const DisplayObject *d) const;
    ObjObject *righthand_neighbour(const DisplayObject *d) const;
    // The object whose picture holds the window point (edges included),
    // the canvas origin being (ox, oy): the first in set order, and none
    // when that one is hidden.
    ObjObject *getObjAt(int x, int y, int ox, int oy) const;

    ObjLayoutSettings settings;
    // 1 until an object is placed after construction, a clear or the
    // start of a relayout: the next one goes to the start position.
    int first_object = 1;
    int by_class = 0;

private:
    template <class Better>
    ObjObject *best_of(Better better) const;
    // A hidden object aside, or the first at the start: true when placed.
    bool place_first(ObjObject *d);
    ObjObject *neighbour(const DisplayObject *d, bool left) const;
    std::vector<std::unique_ptr<ObjObject>> objects_;
    std::unordered_map<long long, ObjObject *> index_;
};
