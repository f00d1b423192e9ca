// The class canvas: the class lattice drawn as boxes with shadows, labels
// and lines, in colours by state, redrawn where exposed; a click selects a
// class.
#pragma once

#include "navclasses/edgeroute.h"
#include "navclasses/lattice.h"

#include <navdisplay/vizodisplay.h>
#include <navwidgets/refilter.h>
#include <views/vdraw.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ApdFunctions;

// A window opened from the class canvas that follows the traced program's
// run states (an object information window keeps data browsers on the
// class's objects): the canvas passes them on, the last opened first.
class CompanionRunStates {
public:
    virtual ~CompanionRunStates() = default;
    virtual void tidybrowsers() {}
    virtual void halt() {}
    virtual void terminate() {}
    virtual void completed() {}
    virtual void run() {}
    virtual void step() {}
};

class ClassDisplay : public VizoDisplay, public TypeAheadTarget {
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
    // The class of the function running now, framed in the active colour
    // (none clears the mark); `active_stack` follows the program's calls,
    // an empty entry for a call whose class this canvas does not show.
    void select_active_class(CDisplayObject *node);
    CDisplayObject *active_node = nullptr;
    std::vector<CDisplayObject *> active_stack;
    // A call of the running program (the engine's call trigger): its
    // class - the qualifier of the function's name, else the class of the
    // object called - becomes the active class, scrolled into view, and is
    // pushed on the stack; a class not shown clears the mark and pushes an
    // empty entry, so that every return pops the entry of its own call.
    void show_msg(const char *function, const char *receiver_class);
    // The mark moved to a node (none clears it), the stack untouched.
    void show_msg(CDisplayObject *node);
    // A return pops its call's entry; the enclosing call's class, when
    // shown, becomes active again. A return with nothing to pop is a fault
    // line and changes nothing.
    void retmsg(Sp<ApdReturnMessage>) override;
    // The cursor of the windows opened from the canvas's view (passed on
    // through `on_cursor`) and of its source views: changed only while the
    // canvas is on the screen, not while its window is unmapped or iconic.
    void set_cursor(int shape, int on) override;
    std::function<void(int shape, int on)> on_cursor;
    // Menus and buttons while the program runs or the navigator is busy:
    // those of the windows opened from the view (through `on_enable`),
    // then those of the source views.
    void enable_buttons_and_menus(int on) override;
    std::function<void(int on)> on_enable;
    // A burst of changes to come (1) or done (0): the lists of the windows
    // opened from the view (through `on_hide_updates`) and the source
    // views hold their drawing meanwhile.
    void hide_updates(int on);
    std::function<void(int on)> on_hide_updates;
    // The run states passed on to the windows opened from the view that
    // follow them (`run_state_windows`, oldest first), the last opened
    // first.
    void halt() override;
    void terminate();
    void completed();
    void tidybrowsers();
    void pass_run_state(void (CompanionRunStates::*state)());
    std::function<std::vector<CompanionRunStates *>()> run_state_windows;
    // A Source View, cascaded after the last one the canvas opened, at the
    // class's place as the engine knows it: where its code is, else its
    // definition; false (and nothing opened) when the engine knows none.
    bool source(CDisplayObject *node);
    // A run or a step starts: the selection and the cross-reference mark
    // go (what they pointed at may change meaning).
    void reset_selected() override;
    void reset_xreferenced() override { managexreferenced(nullptr); }
    // Makes the node the single selection and scrolls it into view.
    void selectclass(CDisplayObject *node);
    // Where a node's box is drawn, in drawing coordinates (top-left of
    // the box, which lies 2 pixels above and left of the node's point).
    int drawX(const CDisplayObject *n) const { return n->x + shift_x; }
    // Where a class's box stands on the screen; false when the canvas is
    // not shown.
    bool on_screen(const CDisplayObject *n, int *x, int *y, int *w, int *h) const;
    int drawY(const CDisplayObject *n) const { return n->y + shift_y; }
    // The frame colour a node shows now.
    VColor frame_colour(const CDisplayObject *n) const;

    // ---- commands on the selection list and the engine's activity set ----
    std::vector<CDisplayObject *> selected_nodes;
    void deselect(CDisplayObject *node, int redraw);
    void deselectAll(int redraw);
    void select_all();
    void invert_selection();
    // Selects the classes the engine finds for a regular expression.
    // Selects the classes of these names that the canvas shows; replace 1
    // makes them the whole selection, 0 adds them to it.
    void select_named(const std::vector<std::string> &names, int replace);
    void select_matching(const char *expression);
    // Asks for the expression (Cancel: nothing), then select_matching.
    void select_re();
    // The classes of the selection list, every class, or a class and all
    // derived from it, included in or excluded from the activity set.
    void include_exclude_selected(int include);
    void include_all() { include_exclude_every(1); }
    void exclude_all() { include_exclude_every(0); }
    void from_here(CDisplayObject *node, int include);
    // Shows one class as included or excluded.
    void include_this_class(CDisplayObject *node, int include);
    // Find by name: the first class after the last found one whose name
    // holds the text (a regular expression), in the order the drawing
    // reads (find_order). At the end of the classes the user is asked
    // whether to continue from the top; declined, the search ends quietly.
    // A new search starts after the first class, as a list's does: the
    // first is looked at once the user agreed to go on from the top.
    CDisplayObject *find_string(const char *text, int match_case, int whole_word);
    CDisplayObject *repeat_find(const char *text, int match_case, int whole_word);
    void reset_find() override;
    // The window's find box moves through the classes in index order.
    int object_count() override;
    const char *get_name(int index) override;
    void gotofound(const char *name, int index) override;
    CDisplayObject *found_node = nullptr;
    std::string find_text;
    // Includes an excluded class, excludes an included one.
    void include_exclude_one(CDisplayObject *node);
    int rmouseDn(int x, int y) override;
    int keyShiftCtrlHit(int key) override;
    // The class selected alone and its pop-up at x, y of the screen.
    void popup(CDisplayObject *node, int x, int y);
    // The class view's pop-up for a class, at the pointer on the screen.
    std::function<void(CDisplayObject *, int, int)> on_popup;
    int find_index = -1;   // in find_order
    // The classes row by row from the top of the drawing, each row from
    // the left: the order Find walks.
    std::vector<CDisplayObject *> find_order() const;
    // A new cluster of the selected classes, its name asked for; a name
    // that is empty or holds ";", "=", ":" or a newline is refused with a
    // message and asked again. The cluster's id, 0 when none was made.
    long long create_cluster();
    int cluster_count = 0;
    // The questions and messages the commands put to the user (the kit's
    // input dialog and message box unless a test puts its own).
    std::function<bool(const char *title, const char *prompt, const char *initial, std::string *answer)> ask;
    std::function<void(const char *text)> tell;
    // A yes-or-no question (the kit's question box unless a test answers).
    std::function<bool(const char *title, const char *question)> confirm;
    // Why a cluster name is refused, or null when it is fine.
    static const char *cluster_name_fault(const std::string &name);

    // The class tree preferences: a changed choice of showing anonymous
    // structures is written to section "ClassView" and the canvas is
    // built again. `run` shows the dialog (a test may answer for it).
    void preferences();
    void apply_show_anonymous(int show);
    // The settings read again from the canvas's section and the lattice
    // laid out and painted anew (the view preferences changed a layout
    // number); the selection, the find result and the cross-reference
    // go with the old nodes.
    void redraw_display();
    int show_anonymous = 0;
    std::function<void(class ClassTreePreferences *)> run_preferences;

    ClassLattice *lattice() const { return latticeD.get(); }
    // The lines as laid out with the lattice, round the boxes they do not
    // join; a full and a partial redraw draw the same ones.
    const std::vector<ClassEdge> &edges() const { return edges_; }
    CDisplayObject *selected_node = nullptr;
    // The class shown as the cross-reference of what the user picked in
    // another window, framed in the shown colour over its selection and
    // exclusion; none clears the mark.
    void managexreferenced(CDisplayObject *node);
    CDisplayObject *xref_node = nullptr;
    // The class view's current class follows a click.
    std::function<void(CDisplayObject *)> on_current_class;

    VColor shown_colour{255, 0, 0}, select_colour{0, 0, 255}, active_colour{0, 255, 0}, exclude_colour{96, 96, 96};
    int box_height = 15, level_gap = 10, sibling_step = 20, font_size = 12, text_height = 0;
    int shift_x = 20, shift_y = 35;
    int bold = 1;

    // Functions whose activity changed (kind 0; the stop-point kinds 2
    // and 3 leave the marks alone): the "$" before each one's class
    // follows the class's excluded-member-functions flag.
    void update_functions(ApdFunctions *functions, int kind);

private:
    static int ClassDisplayAddMsg(void *canvas, va_list args);
    static int ClassDisplayUpdateFunctions(void *canvas, va_list args);
    class ApplicationDatabaseIf *calls_from_ = nullptr;
    // The lattice built again from the classes and the window repainted.
    void rebuild();
    std::string section_;
    void include_exclude_every(int include);
    void set_inclusion(const std::vector<CDisplayObject *> &nodes, int include);
    CDisplayObject *search(int start, const char *text, int match_case, int whole_word);
    // A find result: scrolled into view and made the selection.
    CDisplayObject *found(const std::vector<CDisplayObject *> &order, int index);
    void redraw_all();
    // Moves a one-node mark (cross-reference, active) from the node that
    // holds it to `node`, redrawing both; `scroll` brings the new one into
    // view.
    void move_mark(CDisplayObject *&holder, CDisplayObject *node, void (CDisplayObject::*mark)(int), bool scroll);
    // Scrolls so that the node's box can be seen, when it cannot.
    void show_node(const CDisplayObject *n);
    void draw_node(VPort *p, const CDisplayObject *n, const VColor *highlight);
    void draw_edge(VPort *p, const ClassEdge &e);
    void redraw_node(const CDisplayObject *n);
    // The frame colour over the state's: the cross-reference, then the
    // selection, then the active class unless excluded; none otherwise.
    const VColor *highlight_for(const CDisplayObject *n) const;
    std::vector<LatticeClass> input;
    std::unique_ptr<ClassLattice> latticeD;
    std::vector<ClassEdge> edges_;
    std::unique_ptr<VFont> font;
    VPen black_pen{VColor(0, 0, 0)};
};

extern VClass ClassDisplayCls;
