// A view's own copy of what the user hid from it: single objects, whole
// branches (an object with everything below it in a tree) and all objects
// of a class. The engine keeps the sets of the ordered view and the two
// tree views; a view's manager forwards new hidings to it and merges the
// engine's lists whenever an application is loaded, so that the canvases
// can ask while they lay out without a round trip.
#pragma once

#include <set>
#include <string>

class ApplicationDatabase;

class HiddenObjectManager {
public:
    // The engine's hidden sets, by the view they belong to.
    enum ViewKind { ReferenceTree = 0, CreationTree = 1, OrderedObjects = 2, NoView = 666 };

    // A manager of no view: it asks the engine nothing.
    HiddenObjectManager() = default;
    // Fills itself from the engine when an application is loaded.
    HiddenObjectManager(ApplicationDatabase *db, int view_kind);

    // The key of an object: its class name followed by its instance number
    // ("Stack3").
    static std::string key(const char *class_name, int instance);

    void get_hidden_objects();
    void get_hidden_classes();
    // Asks the engine to hide in this view; only what the engine confirms is
    // kept. Answers the engine's result (0: not hidden).
    int hide_object(const char *object_name, const char *class_name, int instance);
    int hide_branch(const char *object_name, const char *class_name, int instance);
    int hide_class(const char *class_name);
    // Kept without asking the engine (its own lists, read back).
    void add_hidden_object(const char *class_name, int instance);
    void add_hidden_branch(const char *class_name, int instance);
    void add_hidden_class(const char *class_name);
    // Forgotten locally; the display manager's reveal asks the engine.
    void reveal_object(const char *object_name, const char *class_name, int instance);
    void reveal_object(const char *class_name, int instance);
    void reveal_branch(const char *object_name, const char *class_name, int instance);
    void reveal_class(const char *class_name);
    int is_object_hidden(const char *class_name, int instance) const;
    int is_object_hidden(const char *, const char *class_name, int instance) const
    {
        return is_object_hidden(class_name, instance);
    }
    int is_branch_hidden(const char *class_name, int instance) const;
    int is_branch_hidden(const char *, const char *class_name, int instance) const
    {
        return is_branch_hidden(class_name, instance);
    }
    int is_class_hidden(const char *class_name) const;
    // Clears the flag once nothing is hidden; never sets it.
    void update_things_are_hidden();
    void clear();
    // Merges the engine's current lists (an application must be loaded).
    void loaded();

    int things_hidden() const { return things_hidden_; }
    int view_kind() const { return view_kind_; }
    const std::set<std::string> &objects() const { return objects_; }
    const std::set<std::string> &branches() const { return branches_; }
    const std::set<std::string> &classes() const { return classes_; }

private:
    bool asksEngine() const;
    static void drop(std::set<std::string> &set, const char *class_name, int instance);
    ApplicationDatabase *db_ = nullptr;
    int view_kind_ = NoView;
    std::set<std::string> classes_, objects_, branches_;
    int things_hidden_ = 0;
};
