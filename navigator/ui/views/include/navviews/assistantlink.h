// What the windows of other libraries tell the assistant, and the rule
// they ask to keep clear of it. The assistant's library sets
// `current_assistant`; while no assistant exists every call does nothing.
#pragma once

class AssistantLink {
public:
    virtual ~AssistantLink() = default;
    // A window's x and width moved so that it stands beside the assistant.
    virtual void get_view_size(int *x, int *width) const = 0;
    // What the user did, for a tour that waits for it.
    virtual void set_exclude_all_pressed(int on) = 0;
    virtual void set_include_selected_pressed(int on) = 0;
    virtual void set_method_info_opened(int on) = 0;
    virtual void set_entry_break_set(int on) = 0;
};

// The one assistant, or null when there is none.
extern AssistantLink *(*current_assistant)();

inline AssistantLink *assistant_link() { return current_assistant ? current_assistant() : nullptr; }

// A window's geometry kept clear of the assistant, when there is one.
inline void keep_beside_assistant(int *x, int *width)
{
    if (AssistantLink *a = assistant_link())
        a->get_view_size(x, width);
}
