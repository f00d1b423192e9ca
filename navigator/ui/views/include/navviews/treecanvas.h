// The tree canvas of a tree view on the traced program's objects: the tree
// display fed by the data model's triggers (objects created, deleted,
// re-parented and marked; calls and returns), with each node's name window
// and the message windows of the calls open on it, and the mouse.
#pragma once

#include <navviews/treedisplay.h>

#include <model/apdmsg.h>
#include <model/apdobj.h>

#include <cstdarg>
#include <string>
#include <unordered_set>
#include <vector>

class HiddenObjectManager;
class ModelDatabase;
class NameWindow;
class TextWindow;
class TreeView;

// The program's objects as the tree asks for them: the cached records of
// live (type 11) or replay (type 12) objects. Only records already in the
// cache are read: a lookup never asks the engine, so no trigger runs inside
// a layout.
class ModelTreeSource : public TreeSource {
public:
    ModelTreeSource(ModelDatabase *db, int replay) : db_(db), type_(replay ? APD_REPLAY_OBJECT : APD_OBJECT) {}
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
    ModelDatabase *db_;
    long type_;
};

// The windows of one node: its name window and the message windows of the
// calls open on it, oldest first (each with the call's id).
struct TreeNodeWindows : TreeNode::Windows {
    ~TreeNodeWindows() override;
    NameWindow *name = nullptr;
    std::vector<std::pair<long long, TextWindow *>> messages;
};

class TreeCanvas : public TreeDisplay {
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
    void addmsg(ApdCallMessage *call);
    // A return of the thread: its newest open call on the canvas ends.
    void retmsg(long long thread);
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
    struct OpenCall {
        long long call, thread, caller, callee;
    };
    const std::vector<OpenCall> &open_calls() const { return calls_; }

    static int AddObj(void *canvas, va_list args);
    static int RemoveObj(void *canvas, va_list args);
    static int AddMsg(void *canvas, va_list args);
    static int ChangeParent(void *canvas, va_list args);
    static int MarkObject(void *canvas, va_list args);
    static int AddReturn(void *canvas, va_list args);

protected:
    void after_pass() override;
    void view_moved() override;

private:
    void set_hidden_flags(TreeNode *n);
    void flags_for_all();
    TreeNodeWindows *windows_of(TreeNode *n);
    void redraw_node(TreeNode *n);
    void registerCallbacks();
    void unregisterCallbacks();
    bool replay_form() const;

    TreeView *view_;
    ModelDatabase *db_;
    ModelTreeSource source_;
    std::vector<OpenCall> calls_;
    // The nodes whose windows are on the screen.
    std::unordered_set<long long> shown_;
    int max_messages_ = 5;
    bool registered_ = false;
};
