/*
 * Keeps three sets of names, for objects, branches and classes, and a flag that tells whether
 * anything is in them. Hiding asks the engine first and stores only what it accepted, while the
 * lookups read the sets alone. The engine's own lists come in through the same add functions, so
 * the flag is raised on each of these paths. Loading only adds to the sets; clear() is what
 * empties them.
 */
#include "navviewbase/hiddenobj.h"

#include <appdb/appdb.h>
#include <appstate/settings.h>

#include <memory>

HiddenObjectManager::HiddenObjectManager(ApplicationDatabase *db, int view_kind) : db_(db), view_kind_(view_kind)
{
    // Does nothing while no application is loaded; the sets then stay empty until loaded() is
    // called again.
    loaded();
}

std::string HiddenObjectManager::key(const char *class_name, int instance)
{
    return std::string(class_name ? class_name : "") + std::to_string(instance);
}

bool HiddenObjectManager::asksEngine() const
{
    // The range test keeps NoView (666) away from the engine, which knows only the kinds 0 to 2.
    return db_ && view_kind_ >= ReferenceTree && view_kind_ <= OrderedObjects;
}

void HiddenObjectManager::get_hidden_objects()
{
    if (!asksEngine())
        return;
    // The list is owned here and freed on return; a null list simply ends the loop before it
    // starts.
    std::unique_ptr<HiddenObjects> list(db_->ApplGetHiddenObjects(view_kind_));
    for (int i = 0; list && i < list->count(); i++) {
        HiddenObject *o = list->at(i);
        if (o->branchD)
            add_hidden_branch(o->class_nameD, o->instanceD);
        else
            add_hidden_object(o->class_nameD, o->instanceD);
    }
}

void HiddenObjectManager::get_hidden_classes()
{
    if (!asksEngine())
        return;
    std::unique_ptr<HiddenClasses> list(db_->ApplGetHiddenClasses(view_kind_));
    for (int i = 0; list && i < list->count(); i++)
        add_hidden_class(list->at(i)->class_nameD);
}

int HiddenObjectManager::hide_object(const char *object_name, const char *class_name, int instance)
{
    // Without an engine to ask the result is 0, so nothing is hidden; the add functions are the
    // way to store an entry regardless.
    int r = asksEngine() ? db_->ApplHideObject(view_kind_, object_name, class_name, instance) : 0;
    if (r)
        add_hidden_object(class_name, instance);
    return r;
}

int HiddenObjectManager::hide_branch(const char *object_name, const char *class_name, int instance)
{
    int r = asksEngine() ? db_->ApplHideBranch(view_kind_, object_name, class_name, instance) : 0;
    if (r)
        add_hidden_branch(class_name, instance);
    return r;
}

int HiddenObjectManager::hide_class(const char *class_name)
{
    int r = asksEngine() ? db_->ApplHideClass(view_kind_, class_name) : 0;
    if (r)
        add_hidden_class(class_name);
    return r;
}

void HiddenObjectManager::add_hidden_object(const char *class_name, int instance)
{
    objects_.insert(key(class_name, instance));
    things_hidden_ = 1;
}

void HiddenObjectManager::add_hidden_branch(const char *class_name, int instance)
{
    branches_.insert(key(class_name, instance));
    things_hidden_ = 1;
}

void HiddenObjectManager::add_hidden_class(const char *class_name)
{
    // A null pointer cannot be made into a string, and a class without a name could not be looked
    // up either.
    if (!class_name)
        return;
    classes_.insert(class_name);
    things_hidden_ = 1;
}

void HiddenObjectManager::drop(std::set<std::string> &set, const char *class_name, int instance)
{
    // For a null name key() would give the bare number, such as "3", so null is turned away first.
    if (class_name)
        set.erase(key(class_name, instance));
}

void HiddenObjectManager::reveal_object(const char *, const char *class_name, int instance)
{
    reveal_object(class_name, instance);
}

void HiddenObjectManager::reveal_object(const char *class_name, int instance)
{
    drop(objects_, class_name, instance);
    update_things_are_hidden();
}

void HiddenObjectManager::reveal_branch(const char *, const char *class_name, int instance)
{
    drop(branches_, class_name, instance);
    update_things_are_hidden();
}

void HiddenObjectManager::reveal_class(const char *class_name)
{
    if (!class_name)
        return;
    classes_.erase(class_name);
    update_things_are_hidden();
}

int HiddenObjectManager::is_object_hidden(const char *class_name, int instance) const
{
    // The empty test comes before the key is built, which saves making a string for each question
    // while nothing is hidden.
    return class_name && !objects_.empty() && objects_.count(key(class_name, instance)) ? 1 : 0;
}

int HiddenObjectManager::is_branch_hidden(const char *class_name, int instance) const
{
    return class_name && !branches_.empty() && branches_.count(key(class_name, instance)) ? 1 : 0;
}

int HiddenObjectManager::is_class_hidden(const char *class_name) const
{
    return class_name && classes_.count(class_name) ? 1 : 0;
}

void HiddenObjectManager::update_things_are_hidden()
{
    // All three sets must be empty: revealing the last object leaves the flag at 1 while a class
    // is still hidden.
    if (objects_.empty() && branches_.empty() && classes_.empty())
        things_hidden_ = 0;
}

void HiddenObjectManager::clear()
{
    objects_.clear();
    branches_.clear();
    classes_.clear();
    things_hidden_ = 0;
}

void HiddenObjectManager::loaded()
{
    if (!db_ || !db_->executable_loaded())
        return;
    // Reading the same lists again is harmless, since a set holds each key once.
    get_hidden_objects();
    get_hidden_classes();
}
