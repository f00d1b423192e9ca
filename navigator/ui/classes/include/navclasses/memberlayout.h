// Where the class member view puts things: the base classes in a column on
// the left, the class's member list in the middle, the derived classes in a
// column on the right, the content centred in a taller window, and the
// view's own scroll bars sized from the content. Pure arithmetic, so that
// the window only draws what this says.
#pragma once

#include <string>
#include <vector>

// Section "ClassMemberFunctionViewPreferences" of the navigator profile.
struct MemberViewSettings {
    int listboxwidth = 100;        // least width of the middle column
    int minboxspacing = 5;         // gap between boxes and at the column ends
    int leftindent = 10;           // x of the base column
    int rightindent = 10;          // room right of the derived column
    int leftlinespace = 20;        // gap between the bases and the middle
    int rightlinespace = 20;       // gap between the middle and the derived
    int exactlistboxwidth = 500;   // -1: the list's own width; 0: keep
    // Reads the keys; a key missing keeps its default.
    void read();
};

struct MemberBox {
    std::string label;
    int x = 0, y = 0, width = 0;
    bool excluded = false;        // the class is out of the activity set
    int functions_filtered = 0;   // the "$" mark before the name
    long long class_id = 0;
};

// One scroll bar as the view sets it: the slider's size and the maximum.
struct MemberScrollBar {
    int slider = 1, maximum = 1;
};

class MemberViewLayout {
public:
    MemberViewSettings settings;
    int box_height = 15;
    std::vector<MemberBox> bases, derived;

    int widest_base = 0, widest_derived = 0;
    int content_height = 0, middle = 0;
    int class_x = 0, class_width = 0, right_part = 0, total_width = 0;
    int centre_offset = 0;
    // Added to every drawn position: minus the scroll bars' positions.
    int x_offset = 0, y_offset = 0;
    int hpos = 0, vpos = 0;
    int win_w = 0, win_h = 0;
    int list_width = 100;
    bool relayout = true;

    // The columns and the middle from the boxes' widths (set by the
    // caller from the label font), then both columns placed.
    void set_sizes();
    void initialise_positions();
    void set_derived_x();
    // The middle column's least width from the list's own width, bounded
    // by "exactlistboxwidth".
    void set_listboxwidth(int width);
    int column_height(size_t boxes) const;
    // A new window size: the middle column widens to fill it, the content
    // centres when the window is taller, and both scroll bars are sized;
    // positions beyond a bar's new range are pulled back.
    void resized(int w, int h, MemberScrollBar *hbar, MemberScrollBar *vbar);
    // A scroll bar moved to `position`: the distance the drawing moves
    // (positive: towards the bottom or right).
    int scroll_horizontal(int position);
    int scroll_vertical(int position);
    // The box under the window's point: the bases first, edges included.
    const MemberBox *getobjectat(int x, int y) const;
    // Whether a box lies near the window's rectangle (within a box's size).
    bool objinarea(const MemberBox &b, int x, int y, int w, int h) const;
    // Where a box is drawn in the window.
    int screen_x(const MemberBox &b) const { return b.x + x_offset; }
    int screen_y(const MemberBox &b) const { return b.y + y_offset + centre_offset; }

    struct Line {
        int x1, y1, x2, y2;
    };
    // Every connecting line and end bar, in window coordinates.
    std::vector<Line> lines() const;

private:
    static MemberScrollBar size_bar(int window, int content, int *position, int *offset);
};
