// The ordered object canvas of the objects view: every run-time object of
// the traced program as its state picture with its name above it, laid out
// in creation order (a fixed number of objects a row) or by class (a column
// a class). It follows the run through the data-model triggers: objects
// created, deleted and marked, and calls, which the call animation draws
// with arrows, messages and an on-screen call stack. The user picks an
// object with the right button (or from the keyboard) for the view's
// pop-up menu, hides and reveals objects and classes through the view's
// hidden-object manager, and prints the canvas or a part of it.
#pragma once

#include "navdisplay/animation.h"
#include "navrunviews/objlayout.h"
#include "navdisplay/pictures.h"
#include "navdisplay/vizodisplay.h"

#include <cstdarg>
#include <memory>
#include <string>

class ApdCallMessage;
class ApdObject;
class ApdReturnMessage;
class ApplicationDatabaseIf;
class ApplicationThread;
class DisplayMgr;
class HiddenObjectManager;
class VFont;

// What the canvas asks of the view that holds it.
class ObjDisplay;

class ObjCanvasOwner {
public:
    virtual ~ObjCanvasOwner() = default;
    // The view is a replay view (its canvas follows the replay's events).
    virtual bool replayView() const = 0;
    // The program is halted or has completed: the object menus work only
    // then.
    virtual bool stopped() const = 0;
    // The pop-up menu of an object at a screen point.
    virtual void popupat(ObjObject *node, int x, int y) = 0;
    virtual void disableinfomenus() {}
    // A right press on empty canvas: the view's selection goes.
    virtual void clearselected() {}
    // A left press in the canvas gives the view its menus back (also the
    // end of a printed part's band).
    virtual void enablemenus() {}
    virtual void enable_all(int) {}
    // The view's hidden objects (none: nothing is hidden but what has no
    // constructor).
    virtual HiddenObjectManager *hidden_objects() const { return nullptr; }
    // An object is leaving the canvas (null: all of them): the view drops
    // whatever it holds of it before it is deleted.
    virtual void objects_going(ObjObject *) {}
    // The window the canvas's dialogs and modal loops belong to.
    virtual VWindow *view_window() { return nullptr; }
    // Whether the view makes the windows that label the drawn objects (its
    // name and call-message windows); without them the canvas writes the
    // labels on its drawing. Made hidden, at a point of the canvas's
    // window; the canvas places and shows them.
    virtual bool makes_label_windows() const { return false; }
    virtual LabelWindow *make_name_window(ObjDisplay *, const char * /*label*/, int /*room*/, int /*x*/,
                                          int /*y*/)
    {
        return nullptr;
    }
    virtual LabelWindow *make_message_window(ObjDisplay *, ApdCallMessage *, int /*x*/, int /*y*/)
    {
        return nullptr;
    }
};

class ObjDisplay : public VizoDisplay, public AnimationCanvas, private ArrowSink {
    V_DECLARE_CLASS(ObjDisplay)
public:
    ObjDisplay();
    // On `parent` (the view's frame) filling `frame`; `create` builds
    // drawn objects for the objects that exist already.
    ObjDisplay(const VFrame &frame, VWindow *parent, ObjCanvasOwner *owner, DisplayMgr *dm, int create);
    ~ObjDisplay() override;

    // ---- settings ----
    // Section "ObjReplayView" in a replay view, else "ObjView".
    const char *section() const;
    void getappropriatesettings();
    void getsettings(const char *section);
    // The object cell from the largest picture, and the start position.
    void set_init_values();
    void loaded() override { set_init_values(); }
    void update_object_settings();

    // ---- building and layout ----
    void create_display();
    void create();
    // Drawn objects for the tree of objects that exist (the global
    // object's, or in a replay the global replay object's).
    void create_objects();
    void create_object(Sp<ApdObject> object);
    void position();
    void temporal_layout() { reconfigure(); }
    void reconfigure();
    void class_layout();
    // Also after a label window changed its size (a double click on a
    // message window).
    void set_scrollbar_extent();

    // ---- searches ----
    ObjLayout &layout() { return layout_; }
    const ObjLayout &layout() const { return layout_; }
    ObjObject *getobject(long long object_id) const { return layout_.find(object_id); }
    ObjObject *getobject(const char *class_name, int instance) const;
    int maximum_extent() override { return layout_.maximum_extent(); }
    int show_this_thread(ApplicationThread *thread) override;

    // ---- what the run brings (normally through the callbacks) ----
    void addobj(ApdObject &record);
    void remobj(ApdObject &record);
    void addmsg(ApdCallMessage *call);
    void mark_object(long long object_id);
    void retmsg(ApdReturnMessage *ret) { animation.retmsg(ret); }
    void retmsg(Sp<ApdReturnMessage> ret) override;

    // ---- drawing ----
    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override;
    void updateall() override;
    // Laid out again (unless keep_layout), the call stack rebuilt from the
    // engine and everything drawn again.
    void redraw(int keep_layout) override;
    void clear() override;
    // The call stack drawn from the engine's stacks (a view built on a
    // program that has objects already).
    int create_stack_later();
    void expand_names();
    void full_message_names();
    void hide_windows() {}
    void resetClusterBitmaps();
    // Draws one object as a full display would (picture, name, messages)
    // and its animation state.
    void display(ObjObject *d);
    void undisplay(ObjObject *d);
    // Where the canvas shows the drawing's (0, 0): minus the visible part's
    // corner (the view scrolls over a drawing of 32-bit extent).
    int origin_x() const { return -viewX(); }
    int origin_y() const { return -viewY(); }

    // ---- selection and lookup ----
    ObjObject *getObjAt(int x, int y) const { return layout_.getObjAt(x, y, origin_x(), origin_y()); }
    ObjObject *lefthand_neighbour(const DisplayObject *d) const { return layout_.lefthand_neighbour(d); }
    ObjObject *righthand_neighbour(const DisplayObject *d) const { return layout_.righthand_neighbour(d); }
    void reset_selected() override;
    void reset_xreferenced() override;
    void visual_xref(long long object_id, const char *object_name);

    // ---- hiding and filtering ----
    void hide_object(ObjObject *d);
    void reveal_object(const char *label, const char *class_name, int instance);
    void hide_class(ObjObject *d);
    void reveal_class(const char *class_name);
    void set_hidden_flags(ObjObject *d);
    void clear_hiding();
    void set_new_hiding();
    void set_class_flags(const char *class_name, int included) override;
    void clear_filtering() override;

    // ---- mouse and keyboard ----
    int mouseDn(int x, int y) override;
    int mouseDbl(int x, int y) override;
    int rmouseDn(int x, int y) override;
    int mouseMv(int x, int y, int buttons) override;
    int mouseEnter(int) override;
    int mouseExit(int) override;
    int execute_rmouseDn(int x, int y, ObjObject *target);
    // The keyboard's right button: kind 0 lists the objects by name and
    // pops up the chosen one's menu; kind 1 lists the message windows of
    // every object and presses the right button on the chosen one (its
    // menu of the called function). `choose` runs the list (a test answers
    // it); by default it is modal.
    void simulate_rmouseDn(int kind);
    std::function<void(class ListDialog *)> choose;
    int keyShiftCtrlHit(int kind) override;

    // ---- printing ----
    // The print dialog (the canvas's printview), titled "Ordered View"; the
    // view's menus are off while a part is dragged out.
    void printview();

    // ---- the data-model callbacks (context: the canvas) ----
    static int ObjDisplayAddObj(void *canvas, va_list args);
    static int ObjDisplayRemoveObj(void *canvas, va_list args);
    static int ObjDisplayAddMsg(void *canvas, va_list args);
    static int ObjDisplayMarkObject(void *canvas, va_list args);
    static int ObjDisplayAddReturn(void *canvas, va_list args);

    // ---- AnimationCanvas ----
    DisplayObject *animated_object(long long object_id) override { return getobject(object_id); }
    int has_constructor(long long object_id, long type, DisplayObject *drawn) override;
    void offsets(int *ox, int *oy, int *sx, int *sy) const override;
    ArrowSink *arrow_sink() override { return this; }
    void draw_pattern(DisplayObject *d, StatePattern pattern) override;
    void unhighlight(DisplayObject *d) override;
    void add_message(DisplayObject *d, ApdCallMessage *call) override;
    void remove_message(DisplayObject *d, long long call_id) override;
    void free_messages(DisplayObject *d) override;
    void bring_into_view(DisplayObject *d) override;
    void update_window() override;
    void remove_deleted(DisplayObject *d) override;
    bool is_selected(DisplayObject *d) const override { return d && d == selected_object; }
    bool is_xreferenced(DisplayObject *d) const override { return d && d == xref_object; }
    bool is_global(DisplayObject *d) const override;
    bool replay_canvas() const override { return replay_; }
    void begin_drawing() override;
    void end_drawing() override;

    // The colours the canvas draws in.
    static VColor backgroundColour() { return VColor(224, 224, 224); }
    static VColor arrowColour() { return VColor::predefined(10); }
    // The picture of an object in a state (from the canvas's set).
    BaseBitMap *picture(ObjObject *d, int state);

    CallAnimation animation{*this};
    ObjObject *selected_object = nullptr;
    ObjObject *xref_object = nullptr;
    ObjCanvasOwner *owner = nullptr;
    DisplayMgr *displaymgr_ = nullptr;
    DisplaySettings object_settings;

    // No trigger reaches the canvas any more (its view is closing).
    void detach() { unregister_callbacks(); }
    // The label windows of the objects in sight placed and shown, the
    // others hidden (after a scroll).
    void view_moved() override;
    bool windowed() const { return owner && owner->makes_label_windows(); }

protected:
    void print_menus(int on) override;
    VFont *print_font() override { return font_.get(); }

private:
    void init_canvas();
    void register_callbacks();
    void unregister_callbacks();
    // Builds a drawn object for a record, copying the canvas's settings.
    std::unique_ptr<ObjObject> make_object(ApdObject &record);
    // The object leaves the set, every reference to it goes, it is deleted.
    void drop_object(ObjObject *d);
    void relayout(bool by_class);
    // The selected or cross-referenced object drawn plain again, and none.
    void drop_mark(ObjObject *&marked);
    // Drawing primitives on the port in use (the window's, or the printer's
    // while printing).
    void draw_picture(ObjObject *d, int state);
    void draw_name_and_messages(ObjObject *d);
    // An object's label windows to its place when it is in sight, made
    // when first needed; hidden when it is not.
    void place_labels(ObjObject *d);
    void hide_labels(ObjObject *d);
    void erase_area(int x, int y, int w, int h);
    // The box an object covers on the drawing (picture, name, pile,
    // arrows), for exposures and erasing.
    void footprint(const ObjObject *d, bool at_old, int *x, int *y, int *w, int *h) const;
    void measure(ObjObject *d);
    // The label of an object within the room it has (the next object to
    // the right) unless names are expanded.
    std::string label_of(ObjObject *d);
    void segments(const arrows::Segments &lines, Pen pen) override;
    // Runs f with a port open on the window (or the one in use).
    template <class F>
    void drawing(F f)
    {
        begin_drawing();
        f();
        end_drawing();
    }

    ObjLayout layout_;
    ClassSet pictures_;
    std::unique_ptr<VFont> font_;
    VPort *drawPort_ = nullptr;
    VPort *ownPort_ = nullptr;
    int portDepth_ = 0;
    bool replay_ = false;
    ApplicationDatabaseIf *registered_ = nullptr;
    long triggers_[4] = {0, 0, 0, 0};
};

extern VClass ObjDisplayCls;
