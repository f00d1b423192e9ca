// One drawn object of a canvas: a picture for its state, its name above
// the picture and a pile of message windows for the calls open on it.
// The canvas supplies the drawing surface and the offsets; the object keeps
// its state, its pictures and the places of its windows.
#pragma once

#include "navdisplay/arrows.h"
#include "navdisplay/pictures.h"

#include <string>
#include <vector>

enum ObjectState {
    kStateActive = 0,
    kStateNotActive = 1,
    kStateDeletedWithChildren = 2,
    kStateDeletedWhileActive = 3,
    kStateSelected = 4,
    kStateVisualXref = 5,
    kStateExcluded = 6,
    kStateMarked = 7,
};

// The drawing operations that choose a state by pattern.
enum class StatePattern {
    active,
    notactive,
    deleted_with_children,
    deleted_active,
    highlightself,
    selected,
    xreferenced,
    excluded_class,
    objectmarked,
};

// The five display settings a canvas hands its objects.
struct DisplaySettings {
    int name_dx = 15, name_dy = 30, arrow_length = 6, head_length = 8, max_messages = 5;
};

struct WindowPlace {
    int x = 0, y = 0;
};

class DisplayObject {
public:
    DisplayObject() = default;
    virtual ~DisplayObject() = default;

    // Takes the canvas's settings and the largest picture size, and starts
    // the object with no windows and nothing hidden.
    void initialise(const DisplaySettings &settings, int max_bitmap_width, int max_bitmap_height);

    virtual int not_hidden() const { return !object_hidden && !class_hidden && !unconstructed; }
    int hidden() const { return !not_hidden(); }
    virtual void clear_hiding() { object_hidden = class_hidden = 0; }

    // The state a pattern operation draws: marked first, then excluded
    // (except for selected and cross-referenced), then its own.
    int patternState(StatePattern p);
    // The state an erase redraws.
    int unhighlightState() const;
    // The state a full display draws; -1 when the canvas draws it after.
    int displayState(bool printing, bool selected_on_canvas, bool xref_on_canvas) const;

    // Draws the picture of the state at the window position, through the
    // set (the cluster picture first, under it).
    void draw_bitmap(PictureSink *sink, BaseSet *set, const PictureSubject &subject, int wx, int wy, int state,
                     bool printing = false);

    // The message pile: one place per open call with a name, oldest
    // first, each 4 pixels right of and below the one before, the ones
    // past max_messages on the last place.
    bool addmsg(long long call_id, bool call_has_name, int ox, int oy, int sx, int sy);
    void msgreturn(long long call_id);
    void move_message_windows(int ox, int oy, int sx, int sy);
    const std::vector<std::pair<long long, WindowPlace>> &message_windows() const { return pile; }
    int msg_size() const;

    // The name window's corner and its available width (0: no limit).
    WindowPlace name_window_place(int ox, int oy, int sx, int sy) const;
    // Width up to the right-hand neighbour for the three places the rule
    // is applied (creation, erase, move).
    static int width_to_neighbour(const DisplayObject *self, const DisplayObject *right);
    int moved_name_width(const DisplayObject *right) const;
    static int erase_width(const DisplayObject *self, const DisplayObject *left, const DisplayObject *right,
                           bool removing);

    int changedpos() const { return x != old_x || y != old_y; }
    bool excluded() const { return class_excluded; }

    // ---- call arrows (arrows.cpp) ----
    // Per direction, how many calls in and out are drawn there: an arrow
    // is drawn for the first call of its direction and erased when the
    // last has returned; calls to and from hidden objects are counted as
    // filter marks. A hidden object counts nothing.
    void initarrows();
    int in_arrows() const;
    int out_arrows() const;
    // Any arrow or filter mark (calls on itself are not counted here).
    int arrows() const;
    // The counts of direction `from` move to `to` (where `from` has any).
    void remap(int to, int from);
    // The drawing operations take the canvas's origin (ox, oy) and shift
    // (sx, sy) and draw around the object's window point; removals erase
    // where the object was last drawn (old_x, old_y).
    void addinarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw);
    void addoutarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw);
    void delinarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink);
    void deloutarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink);
    void addintofilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw, int at_old);
    void addoutoffilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw, int at_old);
    void delintofilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int redraw_all, int at_old);
    void deloutoffilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int redraw_all, int at_old);
    // Every counted arrow and mark drawn again (not blue on a printer).
    void redraw(int ox, int oy, int sx, int sy, ArrowSink *sink, bool printing);
    void redraw_filtarrows(int ox, int oy, int sx, int sy, ArrowSink *sink, bool printing);
    // Every counted arrow and mark erased and its count cleared.
    void remove_all_arrows(int ox, int oy, int sx, int sy, ArrowSink *sink);
    // The picture the arrows stand around: the state picture last drawn,
    // else the largest picture of the application.
    void arrow_picture_size(int *w, int *h) const;
    int out_of_filter_count = 0, into_filter_count = 0;
    int arrows_in[arrows::kDirections] = {}, arrows_out[arrows::kDirections] = {};

    int x = 0, y = 0, old_x = 0, old_y = 0;
    long long id = 0;
    int object_hidden = 0, class_hidden = 0, unconstructed = 0;
    int marked = 0;
    bool class_excluded = false;
    bool deleted_while_active = false, deleted_with_children = false;
    int self_calls = 0;
    int name_dx = 0, name_dy = 0;
    DisplaySettings settings;
    int max_bitmap_width = 0, max_bitmap_height = 0, half_bitmap_width = 0, half_bitmap_height = 0;
    BaseBitMap *bitmap = nullptr;
    BaseBitMap *cluster_bitmap = nullptr;
    int drawn_state = -1;
    std::string message;

private:
    std::vector<std::pair<long long, WindowPlace>> pile;
};

// The name label's size rule: height of the font plus a tenth; width the
// text's plus 3, limited to the room up to the next object less half a
// character unless the window is unlimited.
struct NameWindowSize {
    int width, height;
};
NameWindowSize name_window_size(int text_width, bool has_label, int font_width, int font_height,
                                bool no_width_limit, int max_width);

// The shared name-window font: size 6 under the "gothic" face, else 16,
// bold, unless section "ObjectName" says otherwise.
struct NameFont {
    int size;
    int bold;
};
NameFont name_window_font(const char *global_face);

// The pen of a name window by canvas kind: 1-7, 0 for a canvas of another
// kind (which is reported).
enum class CanvasKind { reference_tree, creation_tree, ordered, cluster, other };
int name_window_pen(CanvasKind kind, bool replay);
