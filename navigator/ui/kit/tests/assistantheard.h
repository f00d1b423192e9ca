// What the windows tell the assistant, heard in its place: installed as the
// current assistant for the life of the object. Its placement rule moves a
// window to `place_x` and records the widths it was asked about.
#pragma once

#include <navviews/assistantlink.h>

#include <vector>

class AssistantHeard : public AssistantLink {
public:
    AssistantHeard()
    {
        me() = this;
        current_assistant = [] { return static_cast<AssistantLink *>(me()); };
    }
    ~AssistantHeard() override
    {
        me() = nullptr;
        current_assistant = nullptr;
    }
    void get_view_size(int *x, int *width) const override
    {
        asked_widths.push_back(*width);
        *x = place_x;
    }
    void set_exclude_all_pressed(int on) override { exclude_all = on; }
    void set_include_selected_pressed(int on) override { include_selected = on; }
    void set_method_info_opened(int on) override { method_info = on; }
    void set_entry_break_set(int on) override { entry_break = on; }

    int place_x = 300;
    mutable std::vector<int> asked_widths;
    int exclude_all = 0, include_selected = 0, method_info = 0, entry_break = 0;

private:
    static AssistantHeard *&me()
    {
        static AssistantHeard *one = nullptr;
        return one;
    }
};
