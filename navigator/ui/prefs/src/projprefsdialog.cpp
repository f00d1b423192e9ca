/*
 * Shows the project preferences form and collects what the user entered. The constructor builds
 * the controls from a set of field values; the click handlers keep the radio buttons exclusive and
 * grey out controls that depend on a checkbox. OK gathers the controls into fields again and
 * passes them to accept_project_preferences, which either yields settings to keep or a message to
 * show. The result is left in settings_ and accepted_, which is 1 after a successful OK and 0
 * after Cancel.
 */
#include "prefs/projprefsdialog.h"

#include <navwidgets/ltoolbar.h>

V_DEFINE_CLASS(ProjectPreferences, IODialog)

namespace {
// A null or empty name gives the bare title without the dash; okclick relies on this for the
// heading of its error message.
std::string title_for(const char *name)
{
    std::string title = table_string(0, "PROJECT_PREFERENCES_TITLE");
    return name && *name ? title + " - " + name : title;
}

std::string text_of(const char *key) { return table_string(1, key); }
}  // namespace

ProjectPreferences::ProjectPreferences(VWindow *parent, int x, int y, const char *name,
                                       const ProjectPreferencesFields &f)
    : IODialog(parent, x, y, kWidth, kHeight, nullptr)
{
    setTitle(title_for(name).c_str());
    const int w = kWidth - 20;
    create_textbox(VFrame(10, 8, w, 20), StyleDefault, text_of("PROJPREFS_MACROS_TXT").c_str());
    macros_box = new VTextEditor(VFrame(10, 30, w, 110), this, "macros");
    macros_box->putText(f.macros.c_str());
    create_textbox(VFrame(10, 146, w, 20), StyleDefault, text_of("PROJPREFS_SOURCE_EXTS_TXT").c_str());
    extensions_box = new VTextEditor(VFrame(10, 168, w, 80), this, "extensions");
    extensions_box->putText(f.extensions.c_str());

    create_textbox(VFrame(10, 254, w, 20), StyleDefault, text_of("PROJPREFS_PARSING_OPTS_TXT").c_str());
    build_call_tree_box = create_checkbox(VFrame(10, 276, w, 26), StyleDefault,
                                          text_of("PROJPREFS_BUILD_CALLTREE_TXT").c_str(),
                                          methodOf(ProjectPreferences, build_calltree_click));
    build_call_tree_box->check(f.build_call_tree);
    const char *levels[3] = {"PROJPREFS_NORMAL_TXT", "PROJPREFS_FULL_TXT", "PROJPREFS_VERBOSE_TXT"};
    // Entries here must stay in the same order as levels: index i picks the caption, the handler
    // and the value that fields() later reports as verbose_button.
    const method clicks[3] = {methodOf(ProjectPreferences, normal_click), methodOf(ProjectPreferences, full_click),
                              methodOf(ProjectPreferences, verbose_click)};
    for (int i = 0; i < 3; ++i) {
        level_buttons[i] = create_radiobutton(VFrame(30 + i * 120, 304, 115, 26), StyleDefault,
                                              text_of(levels[i]).c_str(), clicks[i], 1);
        // A level read from a hand-edited file that has no button checks none.
        level_buttons[i]->check(f.verbose_button == i);
    }

    cache_headers_box = create_checkbox(VFrame(10, 334, w, 26), StyleDefault,
                                        text_of("PROJPREFS_CACHE_HEADERS_TXT").c_str(),
                                        methodOf(ProjectPreferences, cache_headers_click));
    cache_headers_box->check(f.cache_headers);
    memory_label_ = create_textbox(VFrame(30, 366, 170, 26), StyleDefault,
                                   text_of("PROJPREFS_CACHE_HEADER_MEMORY_TXT").c_str());
    memory_line = create_editline(VFrame(205, 362, 90, 32), StyleBorder);
    memory_line->putText(f.cache_memory.c_str());
    mbyte_label_ = create_textbox(VFrame(300, 366, 80, 26), StyleDefault, text_of("MBYTE_TXT").c_str());
    // No click handler is needed, because nothing else depends on this box; its state is read when
    // OK is pressed.
    check_macros_box = create_checkbox(VFrame(30, 398, w - 20, 26), StyleDefault,
                                       text_of("PROJPREFS_CHECK_MACRO_CHANGES_TXT").c_str(), nullptr);
    check_macros_box->check(f.check_macro_changes);

    clinkage_box = create_checkbox(VFrame(10, 428, w, 26), StyleDefault,
                                   text_of("PROJPREFS_ENFORCE_CLINKAGE_TXT").c_str(),
                                   methodOf(ProjectPreferences, clinkage_click));
    clinkage_box->check(f.clinkage);
    suffix_label_ = create_textbox(VFrame(30, 460, 120, 26), StyleDefault, text_of("PROJPREFS_FOR_SUFFIXES_TXT").c_str());
    clinkage_line = create_editline(VFrame(155, 456, w - 145, 32), StyleBorder);
    clinkage_line->putText(f.clinkage_extensions.c_str());

    ok_button = create_pushbutton(VFrame(70, 494, 110, 30), StyleDefault, text_of("PUSHBTTN_OK_TXT").c_str(),
                                  methodOf(ProjectPreferences, okclick));
    cancel_button = create_pushbutton(VFrame(220, 494, 110, 30), StyleDefault,
                                      text_of("PUSHBTTN_CANCEL_TXT").c_str(),
                                      methodOf(ProjectPreferences, cancelclick));
    // Must come after the controls are created and checked, since it reads both checkboxes and
    // reaches through the pointers to the dependent controls.
    apply_dependencies();
}

ProjectPreferences::~ProjectPreferences() = default;

// Brings the dependent controls in line with the two checkboxes that govern them. It works from
// the current checkbox state alone, so it can be called again at any time after construction. The
// edit lines are made read-only as well as disabled.
void ProjectPreferences::apply_dependencies()
{
    bool cache = cache_headers_box->isChecked();
    for (VControl *c : {static_cast<VControl *>(memory_label_), static_cast<VControl *>(memory_line),
                        static_cast<VControl *>(mbyte_label_), static_cast<VControl *>(check_macros_box)})
        if (c)
            c->enable(cache);
    memory_line->setReadOnly(!cache);
    bool clinkage = clinkage_box->isChecked();
    suffix_label_->enable(clinkage);
    clinkage_line->enable(clinkage);
    clinkage_line->setReadOnly(!clinkage);
}

// Reads the form back into the structure the constructor was given. Disabled controls are read
// too, so turning header caching off keeps the memory amount, and that amount must still be valid
// for OK to succeed.
ProjectPreferencesFields ProjectPreferences::fields()
{
    ProjectPreferencesFields f;
    f.macros = macros_box->getText();
    f.extensions = extensions_box->getText();
    f.build_call_tree = build_call_tree_box->isChecked();
    // Stays -1 when no radio button is checked, which is possible if the project held a level
    // without a button and the user picked none.
    f.verbose_button = -1;
    for (int i = 0; i < 3; ++i)
        if (level_buttons[i]->isChecked())
            f.verbose_button = i;
    f.cache_headers = cache_headers_box->isChecked();
    f.cache_memory = memory_line->getText();
    f.check_macro_changes = check_macros_box->isChecked();
    f.clinkage = clinkage_box->isChecked();
    f.clinkage_extensions = clinkage_line->getText();
    return f;
}

long ProjectPreferences::okclick(VObject &)
{
    // Filled in a local first, so settings_ changes only when the values have been accepted.
    ProjectParseSettings s;
    std::string message;
    if (!accept_project_preferences(fields(), &s, &message)) {
        // The fields stay as typed so that the user can mend them.
        message_ = message;
        // Returning without calling ok() leaves accepted_ and settings_ as they were.
        VReport::message(1, title_for(nullptr).c_str(), message.c_str(), this);
        return 1;
    }
    settings_ = s;
    // The result is stored before ok() is called, so that code reached through ok() already finds
    // it in place.
    accepted_ = 1;
    ok();
    return 1;
}

long ProjectPreferences::cancelclick(VObject &)
{
    accepted_ = 0;
    hide();
    cancel();
    return 1;
}

// The checkbox governs no other control, so there is nothing to update; its state is picked up by
// fields().
long ProjectPreferences::build_calltree_click(VObject &) { return 1; }

// Sets all three buttons explicitly, so exactly one is checked afterwards, even if none was
// before. For level 1 the calls are check(false), check(true), check(false).
long ProjectPreferences::choose_level(int level)
{
    for (int i = 0; i < 3; ++i)
        level_buttons[i]->check(i == level);
    return 1;
}

long ProjectPreferences::normal_click(VObject &) { return choose_level(0); }
long ProjectPreferences::full_click(VObject &) { return choose_level(1); }
long ProjectPreferences::verbose_click(VObject &) { return choose_level(2); }

long ProjectPreferences::cache_headers_click(VObject &)
{
    apply_dependencies();
    return 1;
}

long ProjectPreferences::clinkage_click(VObject &)
{
    apply_dependencies();
    return 1;
}
