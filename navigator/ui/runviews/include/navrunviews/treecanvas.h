// The tree canvas of a tree view on the traced program's objects: the tree
// display fed by the data model's triggers (objects created, deleted,
// re-parented and marked; calls and returns), with each node's name window
// and the message windows of the calls open on it, and the mouse.
#pragma once

#include <navrunviews/treedisplay.h>

#include <navdisplay/animation.h>

#include <model/apdmsg.h>
#include <model/apdobj.h>

#include <cstdarg>
#include <string>
#include <unordered_set>
#include <vector>

class HiddenObjectManager;
class ApplicationDatabase;
class NameWindow;
class TextWindow;
class TreeView;

// The program's objects as the tree asks for them: the cached records of
// live (type 11) or replay (type 12) objects. Only records already in the
// cache are read: a lookup never asks the engine, so no trigger runs inside
// a layout.
class ModelTreeSource : public TreeSource {
public:
    ModelTreeSource(ApplicationDatabase *db, int replay) : db_(db), type_(replay ? APD_REPLAY_OBJECT : APD_OBJECT) {}
    long long root() const override;
    long long parent(long long id, int kind) const override;
    std::vector<long long> children(long long id, int kind) const override;
    int state(long long id) const override;
    bool children_not_heaps(long long id, int kind) const override;
    bool children_deleted_while_active(long long id, int kind) const override;
    bool onstack(long long id) const override;
    std::string name(long long id) const override;
    // The object's class name and instance (empty, 0 when not cached).
    std::string class_name(long long id) const;
    int instance(long long id) const;
    bool class_excluded(long long id) const;
    long type() const { return type_; }
    // The cached record, or null.
    ApdObject *record(long long id) const;

private:
    ApplicationDatabase *db_;
    long type_;
};

// The windows of one node: its name window and the message windows of the
// calls open on it, oldest first (each with the call's id).
struct TreeNodeWindows : TreeNode::Windows {
    ~TreeNodeWindows() override;
    NameWindow *name = nullptr;
    std::vector<std::pair<long long, TextWindow *>> messages;
};

class TreeCanvas : public TreeDisplay, public AnimationCanvas, private ArrowSink {
public:
    // The canvas of a tree view: kind from `reference`, replay form from the
    // view's drawing area; settings from the view's profile section.
    TreeCanvas(const VFrame &frame, TreeView *view, int reference, int replay, int width);
    ~TreeCanvas() override;

    TreeView *treeview() const { return view_; }
    const ModelTreeSource &source() const { return source_; }
    int reference_tree() const { return core().kind(); }

    // --- the data model ---
    void create_objects();
    // A call and a return, animated by the canvas's call animation: the
    // caller and callee drawn active with their arrows, the call's message
    // window under the callee; the return (of the newest open call of its
    // thread) takes them back.
    void addmsg(ApdCallMessage *call);
    void retmsg(ApdReturnMessage *ret);
    void clear() override;
    void loaded() override;
    // The view's hiding was replaced: every node takes its flags anew.
    void set_new_hiding();
    // Lines straight from a parent to each child (1) or through a bus.
    void direct_lines(int on);
    void clear_hiding();
    void hide_object(TreeNode *n);
    void hide_class(const char *class_name);
    void hide_branch(TreeNode *n);
    void reveal_object(const char *class_name, int instance);
    void reveal_class(const char *class_name);
    void reveal_branch(const char *class_name, int instance);
    // References from (1) or to (0) a node, with their engine ids.
    void references(TreeNode *n, const std::vector<TreeDisplayCore::RefLine> &lines);
    void remove_references();
    // The node of an object, or none.
    TreeNode *getobject(long long id) { return core().getobject(id); }
    // The cross-referenced object drawn in its colour.
    void visual_xref(long long id);

    // Hears no trigger any more (its view is closing).
    void detach() { unregisterCallbacks(); }

    // --- names and extents ---
    void expand_names();
    void full_message_names();
    void set_scrollbar_extent() override;
    // Places, shows and hides the windows of every node after a change.
    void place_windows();
    // The nodes' names written onto the printer's page.
    void print_names();

    // --- what the pop-ups were opened on ---
    TreeNode *current_node = nullptr;
    const TreeNode::Reference *current_reference = nullptr;
    TreeNode *current_reference_node = nullptr;
    TreeNode *selected_node = nullptr;
    TreeNode *xref_node = nullptr;

    // --- the mouse ---
    int mouseDn(int x, int y) override;
    int rmouseDn(int x, int y) override;
    int redraw_windows_after(int drawn);

    // The open calls drawn, oldest first.
    const std::vector<StackObject> &open_calls() const { return animation.call_stack; }
    CallAnimation animation{*this};

    static int AddObj(void *canvas, va_list args);
    static int RemoveObj(void *canvas, va_list args);
    static int AddMsg(void *canvas, va_list args);
    static int ChangeParent(void *canvas, va_list args);
    static int MarkObject(void *canvas, va_list args);
    static int AddReturn(void *canvas, va_list args);

    // ---- AnimationCanvas ----
    DisplayObject *animated_object(long long object_id) override;
    int has_constructor(long long, long, DisplayObject *) override { return 1; }
    int show_this_thread(ApplicationThread *thread) override;
    void offsets(int *ox, int *oy, int *sx, int *sy) const override;
    ArrowSink *arrow_sink() override { return this; }
    void draw_pattern(DisplayObject *d, StatePattern pattern) override;
    void unhighlight(DisplayObject *d) override;
    void add_message(DisplayObject *d, ApdCallMessage *call) override;
    void remove_message(DisplayObject *d, long long call_id) override;
    void free_messages(DisplayObject *d) override;
    void bring_into_view(DisplayObject *d) override;
    void remove_deleted(DisplayObject *d) override;
    bool is_selected(DisplayObject *d) const override { return d == selected_node; }
    bool replay_canvas() const override { return replay_form(); }
    void begin_drawing() override;
    void end_drawing() override;

protected:
    void before_pass() override { animation.erase_arrows(); }
    void pass_drawn() override { animation.recount(); }
    void area_painted() override;
    void after_pass() override;
    void view_moved() override;
    // The view's menus off while a part to print is dragged out.
    void print_menus(int on) override;

private:
    void segments(const arrows::Segments &lines, ArrowSink::Pen pen) override { arrow_segments(lines, pen == ArrowSink::Background); }
    void set_hidden_flags(TreeNode *n);
    void flags_for_all();
    TreeNodeWindows *windows_of(TreeNode *n);
    void redraw_node(TreeNode *n);
    void registerCallbacks();
    void unregisterCallbacks();
    bool replay_form() const;

    TreeView *view_;
    ApplicationDatabase *db_;
    ModelTreeSource source_;
    // The port begin_drawing opened (none while a pass has one).
    VPort ownPort_;
    int portDepth_ = 0;
    bool ownOpen_ = false;
    // The nodes whose windows are on the screen.
    std::unordered_set<long long> shown_;
    int max_messages_ = 5;
    bool registered_ = false;
};
