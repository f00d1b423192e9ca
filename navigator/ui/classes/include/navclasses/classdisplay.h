// The class canvas: the class lattice drawn as boxes with shadows, labels
// and lines, in colours by state, redrawn where exposed; a click selects a
// class.
#pragma once

#include "navclasses/lattice.h"

#include <navdisplay/vizodisplay.h>
#include <views/vdraw.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClassDisplay : public VizoDisplay {
    V_DECLARE_CLASS(ClassDisplay)
public:
    ClassDisplay();
    // `section` is "ClassView" or "LimitedClassView".
    ClassDisplay(const VFrame &frame, VWindow *parent, std::vector<LatticeClass> classes, const char *section);
    ~ClassDisplay() override;

    void getsettings(const char *section);
    void set_up_font();
    // The first layout: nodes read, laid out, the drawing sized.
    void init_class();

    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override;
    int mouseDn(int x, int y) override;
    int nodeHeight() const override { return box_height; }
    int upHit() override { return vertical_keymove(-15), 1; }
    int downHit() override { return vertical_keymove(15), 1; }
    int leftHit() override { return horizontal_keymove(-10), 1; }
    int rightHit() override { return horizontal_keymove(10), 1; }

    // The node whose box holds the drawing's point, or none.
    CDisplayObject *getobjectat(int x, int y) const;
    void manageselected(CDisplayObject *node);
    // Where a node's box is drawn, in drawing coordinates (top-left of
    // the box, which lies 2 pixels above and left of the node's point).
    int drawX(const CDisplayObject *n) const { return n->x + shift_x; }
    int drawY(const CDisplayObject *n) const { return n->y + shift_y; }
    // The frame colour a node shows now.
    VColor frame_colour(const CDisplayObject *n) const;

    ClassLattice *lattice() const { return latticeD.get(); }
    CDisplayObject *selected_node = nullptr;
    // The class view's current class follows a click.
    std::function<void(CDisplayObject *)> on_current_class;

    VColor shown_colour{255, 0, 0}, select_colour{0, 0, 255}, active_colour{0, 255, 0}, exclude_colour{96, 96, 96};
    int box_height = 15, level_gap = 10, sibling_step = 20, font_size = 12, text_height = 0;
    int shift_x = 20, shift_y = 35;
    int bold = 1;

private:
    void draw_node(VPort *p, const CDisplayObject *n, const VColor *highlight);
    void draw_line(VPort *p, const CDisplayObject *from, const CDisplayObject *to);
    void redraw_node(const CDisplayObject *n);
    std::vector<LatticeClass> input;
    std::unique_ptr<ClassLattice> latticeD;
    std::unique_ptr<VFont> font;
    VPen black_pen{VColor(0, 0, 0)};
};

extern VClass ClassDisplayCls;
