// A class's member functions or data members between its base and derived
// classes: a window the Class View opens for one class, holding the class
// member view and, in its middle column, the list of the members' names as
// the engine reports them.
#pragma once

#include <views/vwindow.h>

#include <string>
#include <vector>

class AppClassView;
class CDisplayObject;
class ClassMemberFunctionView;
class VListBox;

class ClassMembersWindow : public VAppView {
public:
    // `data`: the data members, else the member functions; `full` takes
    // the inherited ones too. The names must not be empty.
    ClassMembersWindow(AppClassView *owner, CDisplayObject *node, bool data, const std::vector<std::string> &names);
    ~ClassMembersWindow() override;
    // Its place and size, where the next window of its kind opens
    // (profile section "Method Information" or "Data Information").
    void savesize();
    ClassMemberFunctionView *view = nullptr;
    VListBox *list = nullptr;
    AppClassView *owner = nullptr;
    bool data = false;
};

// The names of a class's member functions or data members (own, or with
// the inherited ones when `full`), from the engine's records.
std::vector<std::string> class_member_names(long long class_id, bool data, bool full);
