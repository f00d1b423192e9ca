// Drawing the lattice and selecting in it.
#include "navclasses/classdisplay.h"

#include "navclasses/classprefs.h"

#include <appstate/appstate.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdfunc.h>

#include <navkit/navkit.h>
#include <navviewbase/viewprefs.h>
#include <views/vdialog.h>
#include <views/vprint.h>

#include <X11/IntrinsicP.h>

#include <algorithm>
#include <climits>

V_DEFINE_CLASS(ClassDisplay, VizoDisplay)

ClassDisplay::ClassDisplay() = default;

ClassDisplay::ClassDisplay(const VFrame &frame, VWindow *parent, std::vector<LatticeClass> classes,
                           const char *section)
    : VizoDisplay(frame, parent, parent), section_(section), input(std::move(classes))
{
    ask = [this](const char *title, const char *prompt, const char *initial, std::string *answer) {
        char *got = VInput::dialog(title, prompt, initial, this);
        if (!got)
            return false;
        *answer = got;
        delete[] got;
        return true;
    };
    tell = [this](const char *text) { VReport::message(1, warning_title(), text, this); };
    confirm = [this](const char *title, const char *question) { return VYesNo::question(question, title, this) == 1; };
    getsettings(section);
    init_class();
    if (ApplBase) {
        calls_from_ = ApplBase;
        ApplBase->callbacks().Register(kTrigCallMessages, ClassDisplayAddMsg, this);
        // Functions filtered in any window move the "$" marks here.
        for (int t : {kTrigFunctionInclusion, kTrigEntryStops, kTrigExitStops})
            ApplBase->callbacks().Register(t, ClassDisplayUpdateFunctions, this);
    }
}

ClassDisplay::~ClassDisplay()
{
    // The database may have gone first, taking its registry with it.
    if (calls_from_ && calls_from_ == ApplBase) {
        ApplBase->callbacks().Unregister(kTrigCallMessages, ClassDisplayAddMsg, this);
        for (int t : {kTrigFunctionInclusion, kTrigEntryStops, kTrigExitStops})
            ApplBase->callbacks().Unregister(t, ClassDisplayUpdateFunctions, this);
    }
}

int ClassDisplay::ClassDisplayUpdateFunctions(void *canvas, va_list args)
{
    auto *functions = va_arg(args, ApdFunctions *);
    int kind = va_arg(args, int);
    static_cast<ClassDisplay *>(canvas)->update_functions(functions, kind);
    return 1;
}

void ClassDisplay::update_functions(ApdFunctions *functions, int kind)
{
    if (kind != 0 || !functions || !latticeD)
        return;
    for (int i = 0; i < functions->count(); ++i) {
        ApdClass *c = functions->function(i)->classp().operator->();
        CDisplayObject *node = c && c->name() ? latticeD->find(c->name()) : nullptr;
        if (!node)
            continue;
        int flag = c->excluded_mfs() ? 1 : 0;
        if (node->functions_filtered == flag)
            continue;
        node->functions_filtered = flag;
        redraw_node(node);
    }
}

void ClassDisplay::getsettings(const char *section)
{
    auto colour = [&](const char *name, VColor def) {
        std::string k = name;
        return VColor(profile_int(section, (k + "_red").c_str(), def.red()),
                      profile_int(section, (k + "_green").c_str(), def.green()),
                      profile_int(section, (k + "_blue").c_str(), def.blue()));
    };
    shown_colour = colour("shown", {255, 0, 0});
    select_colour = colour("select", {0, 0, 255});
    active_colour = colour("active", {0, 255, 0});
    exclude_colour = colour("exclude", {96, 96, 96});
    // Through the preferences' readers: a number out of the dialog's
    // limits (a hand-edited profile) reads as the default.
    box_height = ViewPreferences::get_cobjheight(section);
    level_gap = ViewPreferences::get_deltax(section);
    sibling_step = box_height + ViewPreferences::get_deltay(section);
    font_size = box_height - 3;
    bold = profile_int(section, "bold", 1);
}

void ClassDisplay::set_up_font()
{
    char face[256];
    profile_string("GlobalVizo", "fontname", "Helv", face, sizeof face);
    font = std::make_unique<VFont>(face, font_size, bold != 0, false, 0, 0, pixel_point_size_equal("ClassView", 0));
    int w = 0;
    font->textExtents("Xgph", 4, &w, &text_height);
    // The port writes a text with the top of the font's tallest letter at
    // the point given: the label takes the font's whole line height.
    int lw = 0, lh = 0, iw = 0, ih = 0;
    font->maxExtents(&lw, &lh, &iw, &ih);
    text_height = std::max(text_height, lh);
    // The box holds its label whatever font the server gave, a blank row
    // above and below it inside the frame: the preference's height is a
    // least height, never one that cuts the glyphs (a 12-point face on a
    // 100-dpi screen is 17 pixels tall).
    int least = text_height + 6;
    if (box_height < least) {
        sibling_step += least - box_height;
        box_height = least;
    }
}

void ClassDisplay::init_class()
{
    set_up_font();
    ClassBoxSizes sizes{box_height, text_height, level_gap, sibling_step};
    VFont *f = font.get();
    latticeD = std::make_unique<ClassLattice>(
        [f](const std::string &t) {
            int w = 0, h = 0;
            f->textExtents(t.c_str(), int(t.size()), &w, &h);
            return w;
        },
        sizes, LatticeTuning::fromProfile());
    show_anonymous = profile_int("ClassView", "ShowAnonymousStructs", 0) != 0;
    latticeD->scan_class_hierarchy(input, show_anonymous != 0);
    latticeD->lattice_layout();
    edges_ = EdgeRouter(*latticeD).route_all();
    for (const ClassEdge &e : edges_)
        if (!e.clear)
            latticeD->fault("the line from " + *e.base->label + " (at " + std::to_string(e.base->x) + "," +
                            std::to_string(e.base->y) + ") to " + *e.derived->label + " (at " +
                            std::to_string(e.derived->x) + "," + std::to_string(e.derived->y) +
                            ") crosses a box: no way round it was found");
    shift_y = -latticeD->maxnegy();
    int right = 0, bottom = 0;
    for (auto &n : latticeD->nodes()) {
        if (!n->positioned || n->y == CDisplayObject::kUnplacedY)
            continue;
        right = std::max(right, drawX(n.get()) + n->box_width);
        bottom = std::max(bottom, drawY(n.get()) + box_height);
    }
    setExtent(right + 40, bottom + 35);
}

void ClassDisplay::preferences()
{
    ClassTreePreferences dialog(this, 100, 100, show_anonymous);
    if (run_preferences)
        run_preferences(&dialog);
    else
        dialog.modal();
    takeFocus();
    if (dialog.ok() && dialog.value() != show_anonymous)
        apply_show_anonymous(dialog.value());
}

void ClassDisplay::apply_show_anonymous(int show)
{
    profile_write("ClassView", "ShowAnonymousStructs", std::to_string(show).c_str());
    rebuild();
}

void ClassDisplay::redraw_display()
{
    getsettings(section_.c_str());
    rebuild();
}

void ClassDisplay::rebuild()
{
    selected_node = found_node = xref_node = nullptr;
    selected_nodes.clear();
    find_index = -1;
    init_class();
    // The whole window exposed again: painted from the new lattice.
    if (widget() && XtIsRealized(widget()))
        XClearArea(XtDisplay(widget()), XtWindow(widget()), 0, 0, 0, 0, True);
}

VColor ClassDisplay::frame_colour(const CDisplayObject *n) const
{
    switch (n->state_colour()) {
    case kNodeActive: return active_colour;
    case kNodeXref: return shown_colour;
    case kNodeSelected: return select_colour;
    case kNodeExcluded: return exclude_colour;
    default: return VColor(0, 0, 0);
    }
}

// The shadow at the node's point, the box 2 pixels above and left of it
// framed in the state colour (or the highlight's) and filled white, the
// label inside, and "$" before it when member functions are filtered.
void ClassDisplay::draw_node(VPort *p, const CDisplayObject *n, const VColor *highlight)
{
    int X = toWindowX(drawX(n)), Y = toWindowY(drawY(n));
    VColor state = frame_colour(n);
    VPen shadowPen(state);
    VBrush shadowBrush(state), white(VColor(255, 255, 255));
    p->usePen(&shadowPen);
    p->eraseRect(X, Y, n->box_width, box_height, &shadowBrush);
    p->rectangle(X, Y, n->box_width - 1, box_height - 1);
    VPen framePen(highlight ? *highlight : state);
    p->eraseRect(X - 2, Y - 2, n->box_width, box_height, &white);
    p->usePen(&framePen);
    p->rectangle(X - 2, Y - 2, n->box_width - 1, box_height - 1);
    if (!n->label || n->label->empty() || (*n->label)[0] == '0')
        return;
    int indent = 0, h = 0;
    p->textExtents("$ ", 2, &indent, &h);
    p->usePen(&black_pen);
    p->useColor(VColor(0, 0, 0));   // text takes the colour in use, not the pen's
    int ty = Y + (box_height - text_height) / 2 - 2;
    p->wrtText(n->label->c_str(), X + indent, ty);
    if (n->functions_filtered)
        p->wrtText("$", X, ty);
}

void ClassDisplay::draw_edge(VPort *p, const ClassEdge &e)
{
    p->usePen(&black_pen);
    p->moveTo(toWindowX(e.points[0].x + shift_x), toWindowY(e.points[0].y + shift_y));
    for (size_t k = 1; k < e.points.size(); ++k)
        p->lineTo(toWindowX(e.points[k].x + shift_x), toWindowY(e.points[k].y + shift_y));
}

int ClassDisplay::drawarea(int x, int y, int w, int h, VDisplay *, VPort *p)
{
    if (!latticeD || !p)
        return 0;
    p->useFont(font.get());
    int drawn = 0;
    // Every edge as laid out, whether the whole window is painted or a
    // part of it exposed: drawn straight through the dummies a part would
    // cross the boxes the layout keeps it from.
    for (const ClassEdge &e : edges_) {
        if (e.bounds.right + shift_x < x || e.bounds.left + shift_x > x + w || e.bounds.bottom + shift_y < y ||
            e.bounds.top + shift_y > y + h)
            continue;
        draw_edge(p, e);
        drawn = 1;
    }
    for (auto &n : latticeD->nodes()) {
        int X = drawX(n.get()) - 2, Y = drawY(n.get()) - 2;
        if (!n->positioned || X > x + w || Y > y + h || X + n->box_width + 2 < x || Y + box_height + 2 < y)
            continue;
        draw_node(p, n.get(), highlight_for(n.get()));
        drawn = 1;
    }
    return drawn;
}

CDisplayObject *ClassDisplay::getobjectat(int x, int y) const
{
    if (!latticeD)
        return nullptr;
    for (auto &n : latticeD->nodes()) {
        int X = drawX(n.get()) - 2, Y = drawY(n.get()) - 2;
        if (n->positioned && x >= X && x < X + n->box_width + 2 && y >= Y && y < Y + box_height + 2)
            return n.get();
    }
    return nullptr;
}

// The highlights are drawn one over the other, the selection first: a
// cross-reference, else an excluded class, else the running call's class
// shows through a selection.
const VColor *ClassDisplay::highlight_for(const CDisplayObject *n) const
{
    if (n == xref_node || n->has(kNodeXref))
        return &shown_colour;
    if (n->has(kNodeExcluded))
        return &exclude_colour;
    if (n == active_node || n->has(kNodeActive))
        return &active_colour;
    if (n == selected_node || n == found_node || n->has(kNodeSelected))
        return &select_colour;
    return nullptr;
}

void ClassDisplay::move_mark(CDisplayObject *&holder, CDisplayObject *node, void (CDisplayObject::*mark)(int),
                             bool scroll)
{
    CDisplayObject *old = holder;
    holder = node;
    if (old && old != node) {
        (old->*mark)(0);
        redraw_node(old);
    }
    if (node) {
        (node->*mark)(1);
        if (scroll)
            show_node(node);
        redraw_node(node);
    }
}

void ClassDisplay::managexreferenced(CDisplayObject *node)
{
    move_mark(xref_node, node, &CDisplayObject::xreference, true);
}

void ClassDisplay::redraw_node(const CDisplayObject *n)
{
    VPort p;
    if (!p.openOn(this))
        return;
    p.useFont(font.get());
    draw_node(&p, n, highlight_for(n));
    p.close();
}

void ClassDisplay::manageselected(CDisplayObject *node)
{
    CDisplayObject *old = selected_node;
    if (old && old != node) {
        old->selected(0);
        selected_node = nullptr;
        redraw_node(old);
    }
    selected_node = node;
    if (node) {
        node->selected(1);
        redraw_node(node);
        if (on_current_class)
            on_current_class(node);
    }
}

int ClassDisplay::mouseDn(int x, int y)
{
    if (print_press(x, y))
        return 1;
    CDisplayObject *node = getobjectat(x + viewX(), y + viewY());
    // A class the user clicks is selected, no longer a cross-reference.
    if (node && node == xref_node) {
        node->xreference(0);
        xref_node = nullptr;
    }
    manageselected(node);
    return 1;
}
