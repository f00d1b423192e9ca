/*
 * Shows one class as a list between the boxes of its bases and its derived classes, and hands menu
 * commands on to the owning class view. The boxes are copies taken from the lattice node, so later
 * changes of exclusion or filtering must be brought in through the setters here, and forward finds
 * the node again by name. Sizes flow from the font through set_sizes and the layout to resized,
 * which sets the bars and places the list; paint reads the outcome. current is the target of
 * commands and selected the highlighted box; both point into the layout's columns, so changing
 * those vectors would leave them dangling.
 */
#include "navclasses/memberview.h"

#include "navclasses/classdisplay.h"
#include "navclasses/classview.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <views/vdraw.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>

#include <algorithm>

V_DEFINE_CLASS(ClassMemberFunctionView, VView)

const VizoMenuMethods &ClassMemberFunctionView::menuMethods()
{
    // The table is built on the first call and shared by all views of this class; a command finds
    // its view through the method, not through the table.
    static const VizoMenuMethods table = {
        {menuMethod(ClassMemberFunctionView, m_editdefinition), menuMethod(ClassMemberFunctionView, m_member_functions),
         menuMethod(ClassMemberFunctionView, m_data_members), menuMethod(ClassMemberFunctionView, m_limited_view)},
        {menuMethod(ClassMemberFunctionView, m_enum_symbol), menuMethod(ClassMemberFunctionView, m_const_symbol)}};
    return table;
}

const VizoMenuMethods &ClassMemberFunctionView::vizoMenuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ClassMemberFunctionView, m_editdefinition), menuMethod(ClassMemberFunctionView, m_not_yet),
         menuMethod(ClassMemberFunctionView, m_member_functions), menuMethod(ClassMemberFunctionView, m_data_members),
         menuMethod(ClassMemberFunctionView, m_include_this_class), menuMethod(ClassMemberFunctionView, m_not_yet),
         menuMethod(ClassMemberFunctionView, m_not_yet), menuMethod(ClassMemberFunctionView, m_limited_view)}};
    return table;
}

ClassMemberFunctionView::ClassMemberFunctionView() = default;

ClassMemberFunctionView::ClassMemberFunctionView(const VFrame &frame, VWindow *parent, AppClassView *owner_view,
                                                 ClassDisplay *class_canvas, CDisplayObject *node)
    : owner(owner_view), canvas(class_canvas), class_node(node)
{
    // While this flag is set, moved ignores the scroll callbacks and set_sizes does not clear the
    // window, since the layout is not complete yet.
    constructing_ = true;
    layout.settings.read();
    layout.list_width = layout.settings.listboxwidth;
    // Without a canvas the view falls back to boxes 15 high and, below, a 12 point font.
    layout.box_height = canvas ? canvas->box_height : 15;
    char face[256];
    profile_string("GlobalVizo", "fontname", "Helv", face, sizeof face);
    font = std::make_unique<VFont>(face, canvas ? canvas->font_size : 12, profile_int("ClassView", "bold", 1) != 0,
                                   false, 0, 0, pixel_point_size_equal("ClassView", 0));
    int width = 0, widest = 0, tallest = 0, inkWidth = 0, inkHeight = 0;
    font->textExtents("Xgph", 4, &width, &text_height);
    font->maxExtents(&widest, &tallest, &inkWidth, &inkHeight);
    // The larger of the sample's height and the font's tallest extent is kept, because draw_box
    // centres labels by this value.
    text_height = std::max(text_height, tallest);
    // The order matters from here: set_sizes measures the boxes copied here and fits them to the
    // drawing area that create provides.
    copy_classes();
    create(frame, parent, StyleHScroll | StyleVScroll);
    onScrollChange(false, [this](int p) { moved(false, p); });
    onScrollChange(true, [this](int p) { moved(true, p); });
    setScrollIncrements(false, 20, 50);
    // One vertical step is about one box with its gap, and a page is five of them: a box of 15
    // with a spacing of 5 gives 18 and 100.
    int step = layout.box_height + layout.settings.minboxspacing;
    setScrollIncrements(true, step - 2, 5 * step);
    set_sizes();
    menus = std::make_unique<VizoMenuCollection>(Ruduvoz ? "clasmfvj" : "classmfv", this,
                                                 Ruduvoz ? menuMethods() : vizoMenuMethods());
    constructing_ = false;
}

ClassMemberFunctionView::~ClassMemberFunctionView() = default;

// Each column lists the classes in the reverse order of the node's own
// lists; a derived class reached through the layout's dummies is shown by
// its own name.
void ClassMemberFunctionView::copy_classes()
{
    if (!class_node)
        return;
    auto copy = [](const CDisplayObject *n) {
        MemberBox b;
        b.label = n->label ? *n->label : "";
        b.excluded = n->has(kNodeExcluded);
        b.functions_filtered = n->functions_filtered;
        b.class_id = n->class_id;
        return b;
    };
    // Dummies among the bases are left out, whereas a dummy among the derived classes is followed
    // down to a real class.
    for (const CDisplayObject *b : class_node->bases)
        if (b && !b->dummy())
            layout.bases.insert(layout.bases.begin(), copy(b));
    for (size_t i = 0; i < class_node->children.size(); ++i) {
        const CDisplayObject *d = class_node->derived(i);
        // The walk takes the first child of each dummy. A dummy without children ends it with
        // null, and no box is added.
        while (d && d->dummy())
            d = d->children.empty() ? nullptr : d->derived(0);
        if (d)
            layout.derived.insert(layout.derived.begin(), copy(d));
    }
}

void ClassMemberFunctionView::set_sizes()
{
    int h = 0;
    for (auto *column : {&layout.bases, &layout.derived})
        for (auto &b : *column) {
            int w = 0;
            // The marker is measured into every box, filtered or not, so switching the filter mark
            // on later needs no new layout.
            std::string text = "$ " + b.label + " ";
            font->textExtents(text.c_str(), int(text.size()), &w, &h);
            b.width = w + 4;
        }
    // The selection is dropped with the old geometry, so a command needs a fresh choice of box
    // after this call.
    current = selected = nullptr;
    layout.set_sizes();
    // Clearing with a zero width and height covers the whole window, and True asks X for expose
    // events, so the repaint comes through the normal path. An unrealized widget has no window to
    // clear.
    if (!constructing_ && drawingArea() && XtIsRealized(drawingArea()))
        XClearArea(XtDisplay(drawingArea()), XtWindow(drawingArea()), 0, 0, 0, 0, True);
    if (drawingArea())
        resized(drawingArea()->core.width, drawingArea()->core.height);
}

int ClassMemberFunctionView::resized(int w, int h)
{
    // An area without size, as before the first real layout, changes nothing; the next proper size
    // does the work.
    if (w <= 0 || h <= 0)
        return 1;
    MemberScrollBar hb, vb;
    layout.resized(w, h, &hb, &vb);
    setScrollSlider(false, hb.slider, hb.maximum);
    setScrollSlider(true, vb.slider, vb.maximum);
    // The left edge is always refreshed, but the list gets a new width and height only if the
    // layout changed; -1 keeps what it has. The flag is cleared after this, as both arguments read
    // it.
    if (list_box)
        place_list(layout.x_offset + layout.class_x, layout.relayout ? layout.class_width : -1,
                   layout.relayout ? h : -1);
    layout.relayout = false;
    if (drawingArea() && XtIsRealized(drawingArea()))
        XClearArea(XtDisplay(drawingArea()), XtWindow(drawingArea()), 0, 0, 0, 0, True);
    return 1;
}

// A bar moved: the contents follow by the distance, the list keeps its
// place in the middle column, and what came into sight is drawn at once.
void ClassMemberFunctionView::moved(bool vertical, int position)
{
    if (constructing_)
        return;
    // The layout is updated before anything moves on screen, so the exposures flushed at the end
    // are painted with the new offsets.
    int distance = vertical ? layout.scroll_vertical(position) : layout.scroll_horizontal(position);
    scrollContents(vertical ? 0 : distance, vertical ? distance : 0);
    if (list_box && !vertical)
        place_list(layout.x_offset + layout.class_x, -1, -1);
    flushExposures();
}

// The list stands in the middle column at the column's width (-1: as it
// is), its left edge following the horizontal bar. The view lays out its
// own children: its drawing area refuses a child's request for a place
// reaching past the area's own edge, and the list, asked through its
// resources, kept the width it was made with while the columns beside it
// moved apart. So the list is put there as the drawing area's manager
// would put it.
void ClassMemberFunctionView::place_list(int x, int w, int h)
{
    list_box->move(x, 0, w, h);
    Widget o = list_box->outer();
    if (!o)
        return;
    // A size of -1 is replaced by the widget's present one, since XtConfigureWidget takes a full
    // geometry and would otherwise be given a meaningless width or height.
    XtConfigureWidget(o, Position(x), 0, w > 0 ? Dimension(w) : o->core.width, h > 0 ? Dimension(h) : o->core.height,
                      o->core.border_width);
}

int ClassMemberFunctionView::paint()
{
    VPort p(this);
    if (!p.open())
        return 1;
    p.useFont(font.get());
    for (auto *column : {&layout.bases, &layout.derived})
        for (auto &b : *column)
            draw_box(&p, b);
    // The black pen is chosen after the boxes because draw_box selects pens of its own on the same
    // port.
    VPen black(VColor(0, 0, 0));
    p.usePen(&black);
    for (auto &l : layout.lines()) {
        p.moveTo(l.x1, l.y1);
        p.lineTo(l.x2, l.y2);
    }
    p.close();
    return 1;
}

void ClassMemberFunctionView::draw_box(VPort *p, const MemberBox &b)
{
    int X = layout.screen_x(b), Y = layout.screen_y(b), H = layout.box_height;
    VColor black(0, 0, 0);
    VColor state = b.excluded && canvas ? canvas->exclude_colour : black;
    // Selection is decided by address, so b must be the element in the layout's column; a copy of
    // it would never get the highlight. The selection colour takes precedence over the exclusion
    // colour on the frame, while the shadow still shows the exclusion.
    VColor frame = &b == selected && canvas ? canvas->select_colour : state;
    VPen shadowPen(state), framePen(frame);
    VBrush shadow(state), white(VColor(255, 255, 255));
    p->usePen(&shadowPen);
    // The shadow goes first, two pixels right and down, and the white face then covers all but its
    // lower and right edges.
    p->eraseRect(X + 2, Y + 2, b.width, H, &shadow);
    p->eraseRect(X, Y, b.width, H, &white);
    p->usePen(&framePen);
    p->rectangle(X, Y, b.width - 1, H - 1);
    int indent = 0, th = 0;
    p->textExtents("$ ", 2, &indent, &th);
    p->useColor(black);
    // Centred as the Class View centres its labels: by the whole line
    // height, not by the height of "$ ", which in a font whose tallest
    // letter stands far above the others put the name on the box's
    // bottom edge.
    int ty = Y + (H - text_height) / 2;
    // The label starts after the room for the marker even when none is drawn, so names do not
    // shift when filtering changes. With H 20 and text_height 14 the text begins 3 below the top.
    p->wrtText(b.label.c_str(), X + indent, ty);
    if (b.functions_filtered)
        p->wrtText("$", X + 2, ty);
}

void ClassMemberFunctionView::redraw(const MemberBox *b)
{
    VPort p(this);
    if (!b || !p.open())
        return;
    p.useFont(font.get());
    draw_box(&p, *b);
    p.close();
}

MemberBox *ClassMemberFunctionView::object_from_class(const std::string &name)
{
    // Bases are searched before derived classes and the first match is returned, or null if the
    // name has no box here.
    for (auto *column : {&layout.bases, &layout.derived})
        for (auto &b : *column)
            if (b.label == name)
                return &b;
    return nullptr;
}

MemberBox *ClassMemberFunctionView::find_local_copy(CDisplayObject *node)
{
    // Boxes hold no pointer to their node, so the match goes by label; a null node or one without
    // a label has no copy.
    return node && node->label ? object_from_class(*node->label) : nullptr;
}

void ClassMemberFunctionView::set_excluded(CDisplayObject *node, bool excluded)
{
    MemberBox *b = find_local_copy(node);
    if (!b)
        return;
    b->excluded = excluded;
    // A box that is the current one loses its selection too, before the redraw, so it appears with
    // the frame of its new state and commands have no target until another box is chosen.
    if (b == current)
        current = selected = nullptr;
    redraw(b);
}

void ClassMemberFunctionView::mark_member_functions_filtered(CDisplayObject *node, int on)
{
    if (MemberBox *b = find_local_copy(node)) {
        b->functions_filtered = on;
        redraw(b);
    }
}

void ClassMemberFunctionView::clear_filtering(std::vector<MemberBox> &column)
{
    // Each box is redrawn right after its marks are cleared, so the screen follows without a full
    // repaint.
    for (auto &b : column) {
        b.functions_filtered = 0;
        b.excluded = false;
        redraw(&b);
    }
}

void ClassMemberFunctionView::manageselected(MemberBox *box)
{
    MemberBox *old = selected;
    // Both pointers change before any drawing, because draw_box compares against selected:
    // redrawing the old box first would give it the highlight again. A null box just clears the
    // selection.
    current = box;
    selected = box;
    if (old && old != box)
        redraw(old);
    if (box)
        redraw(box);
}

int ClassMemberFunctionView::mouseDn(int x, int y)
{
    // A click beside the boxes leaves the selection as it was.
    if (MemberBox *b = getobjectat(x, y))
        manageselected(b);
    return 1;
}

int ClassMemberFunctionView::mouseDbl(int x, int y)
{
    if (MemberBox *b = getobjectat(x, y)) {
        // The command works on current, so the box must be selected before m_editdefinition is
        // called.
        manageselected(b);
        VObject none;
        m_editdefinition(none);
    }
    return 1;
}

// A view without an owner allows the pop-up; otherwise the owner must be halted or completed.
bool ClassMemberFunctionView::popup_allowed() const { return !owner || owner->halted || owner->completed_; }

int ClassMemberFunctionView::mouseMv(int x, int y, int)
{
    // The pointer changes only where a right click would open the menu, under the same two
    // conditions rmouseDn checks.
    if (popup_allowed())
        change_pointer_for_popup(this, getobjectat(x, y) != nullptr);
    return 1;
}

int ClassMemberFunctionView::mouseEnter(int)
{
    notifier.mouseTracking(true);
    return 1;
}

int ClassMemberFunctionView::mouseExit(int)
{
    notifier.mouseTracking(false);
    return 1;
}

// While the traced program runs the pop-up stays shut.
int ClassMemberFunctionView::rmouseDn(int x, int y)
{
    if (!popup_allowed())
        return 1;
    MemberBox *b = getobjectat(x, y);
    if (!b)
        return 1;
    manageselected(b);
    int sx = 0, sy = 0;
    notifier.getCursorPos(&sx, &sy);
    popupat(b, sx, sy);
    return 1;
}

void ClassMemberFunctionView::popupat(MemberBox *box, int x, int y)
{
    // current is set here as well, so a menu opened by a direct call still acts on this box,
    // though selected and the highlight stay as they were.
    current = box;
    VizoPopupMenu *m = menus ? menus->menu(0) : nullptr;
    if (!m)
        return;
    // Only the menu built from vizoMenuMethods has the include command, at index 4 counted from
    // zero; its alternate name is used while the box is excluded.
    if (!Ruduvoz)
        m->useAlternateName(4, box && box->excluded);
    // The callback runs just before the menu appears, and not at all if there is no menu.
    if (on_popup)
        on_popup(box, x, y);
    m->popupAt(x, y);
}

long ClassMemberFunctionView::forward(long (AppClassView::*command)(VObject &), VObject &o)
{
    if (!owner || !current || !canvas || !canvas->lattice())
        return 0;
    // The box's label leads back to the live node, which becomes the owner's current_class before
    // the command runs, as the command receives no node of its own. If the owner, a current box,
    // the lattice or the node is lacking, nothing is called and the result is 0.
    CDisplayObject *node = canvas->lattice()->find(current->label);
    if (!node)
        return 0;
    owner->current_class = node;
    return (owner->*command)(o);
}

long ClassMemberFunctionView::m_editdefinition(VObject &o) { return forward(&AppClassView::m_edit_definition, o); }
long ClassMemberFunctionView::m_member_functions(VObject &o) { return forward(&AppClassView::m_member_functions, o); }
long ClassMemberFunctionView::m_data_members(VObject &o) { return forward(&AppClassView::m_data_members, o); }
long ClassMemberFunctionView::m_limited_view(VObject &o) { return forward(&AppClassView::m_limited_view, o); }
long ClassMemberFunctionView::m_include_this_class(VObject &o)
{
    return forward(&AppClassView::m_include_this_class, o);
}
long ClassMemberFunctionView::m_enum_symbol(VObject &o) { return forward(&AppClassView::m_enum_symbol, o); }
long ClassMemberFunctionView::m_const_symbol(VObject &o) { return forward(&AppClassView::m_const_symbol, o); }
long ClassMemberFunctionView::m_not_yet(VObject &o) { return forward(&AppClassView::m_not_yet, o); }
