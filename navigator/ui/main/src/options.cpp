// The main window's Options menu and what hangs on it: the general
// preferences (also File/Preferences), the signal settings, the assistant
// and its preferences, and the filter wizard's rules and questions.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/settings.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navfilters/assistant.h>
#include <navfilters/filterwizard.h>
#include <navfilters/wizardrules.h>
#include <navfilters/wizrules.h>
#include <navkit/navkit.h>
#include <navwidgets/cbars.h>
#include <navwidgets/lribbon.h>
#include <navwidgets/ltoolbar.h>
#include <prefs/preferences.h>
#include <prefs/signals.h>

#include <cstdlib>
#include <memory>

namespace {

// The assistant's view of the main window.
class MainAssistantHost : public AssistantHost {
public:
    // Keeps a plain pointer and does not own the window. The window's own start and end functions
    // below make and delete this host, so it must not be used after main_view_options_end.
    explicit MainAssistantHost(MainView *view) : view_(view) {}
    VAppView *main_window() override { return view_; }
    const char *program_title() override { return vizo_title; }
    ControlBars *control_bars() override { return view_->control_bars; }
    VizoMenuCollection *menus() override { return view_->menus; }
    int application_loaded() override
    {
        // A project or an executable alone is enough to count as loaded; with no database the
        // answer is 0.
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db && (db->project_loaded() || db->executable_loaded());
    }
    int application_running() override
    {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db && db->running();
    }
    void enablerun(int on) override { view_->enablerun(on); }
    void reset_prefs_to_defaults() override { view_->reset_prefs_to_defaults(); }
    void reset_filter_wizard() override
    {
        // The rules are reset before the update, which is given the same wiz_rules object and so
        // works from the reset settings.
        if (view_->wiz_rules)
            view_->wiz_rules->resetsettings();
        view_->update_filter_wizard();
    }
    int is_filtering() override
    {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db ? db->AreFiltersOn() : 0;
    }
    int target_server() override { return view_->target_server_mode; }
    void browser_for_html(int kind, const GString *type, const char *directory, const char *page,
                          const char *home) override
    {
        view_->browser_for_html(kind, type, directory, page, home);
    }
    int class_list_shown() override { return down(MainControl::ClassList); }
    void class_list() override { view_->toggle_view(kViewClassList); }
    int filter_report_shown() override { return down(MainControl::FilterReport); }
    void filter_report() override { view_->toggle_view(kViewFilterReport); }
    // The object views come with the visualiser's edition.
    int reference_view_shown() override { return 0; }
    int creation_view_shown() override { return 0; }
    int object_view_shown() override { return 0; }

private:
    // The flag is an index into the main control's down array. Before there is a main control,
    // each view asked about counts as not shown.
    int down(int flag) const { return view_->main_control ? view_->main_control->down[flag] : 0; }
    MainView *view_;
};

const char *user_profile() { return inifile; }

// The main window whose ribbons write the application database's engine
// options: a click sends the record, saves the preferences and updates
// the activity-set report.
MainView *ribbon_owner = nullptr;

// The callbacks capture nothing and look up the database, the owner and the display manager at
// each click, so one that is absent at that moment is passed over. A second call makes its window
// the owner in place of the first.
void wire_ribbons(MainView *view)
{
    ribbon_owner = view;
    RibbonSettings &rs = ribbon_settings();
    rs.applicationConfig = [] {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db ? db->config() : nullptr;
    };
    rs.send = [](ApplicationConfig *config) {
        if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
            db->ApplSetConfig(config);
    };
    rs.savePreferences = [] {
        if (ribbon_owner)
            ribbon_owner->save_preferences(0);
    };
    rs.filterReportUpdate = [] {
        if (displaymgr)
            displaymgr->filterreport_prefs_update();
    };
}

// Only the present owner clears the callbacks. If window A was wired and then window B, the end of
// A returns early here and leaves B's ribbons working.
void unwire_ribbons(MainView *view)
{
    if (ribbon_owner != view)
        return;
    ribbon_owner = nullptr;
    RibbonSettings &rs = ribbon_settings();
    rs.applicationConfig = nullptr;
    rs.send = nullptr;
    rs.savePreferences = nullptr;
    rs.filterReportUpdate = nullptr;
}

}  // namespace

// Made by the main window's constructor: the engine configuration of the
// user profile, the signal table kept there, the editor's setting, the
// wizard's rules and the part that answers its questions.
void main_view_options_start(MainView *view)
{
    // The settings below read the user's profile the main window names.
    if (inifile)
        AppInfo::set_user_profile(inifile);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (db) {
        // The record belongs to this block and is freed at its end, after the database has been
        // given it.
        std::unique_ptr<ApplicationConfig> config(Preferences::get_config(user_profile()));
        db->ApplSetConfig(config.get());
        // With no signal table from the settings, the database keeps the signals it has.
        if (ApplicationSignals *table = Signals::getsettings())
            db->ApplSetSignals(table);
    }
    // The ribbons were made before the record was read.
    wire_ribbons(view);
    view->update_checkbox_preferences();
    Preferences::get_editor();
    view->wiz_rules = new WizRules;
    // The callback opens the rules dialog through the window's own menu method, which ignores its
    // argument, so an empty VObject will do. It holds the plain view pointer, so the questions
    // must be deleted before the window is gone.
    view->wizard_questions = new WizardQuestions(view, db, [view] {
        VObject none;
        view->filter_wizard(none);
    });
    view->assistant_host = new MainAssistantHost(view);
}

// Takes down what the start made, users before what they use: the ribbon callbacks first, then the
// assistant's control before the host that vizo_assistant was given, and the questions before the
// rules their callback opens. The pointers are set to null so that later null tests, as in
// yes_to_filter_wizard_message, find nothing to call.
void main_view_options_end(MainView *view)
{
    unwire_ribbons(view);
    AssistantControl::discard(assistant_control);
    delete view->wizard_questions;
    view->wizard_questions = nullptr;
    delete view->wiz_rules;
    view->wiz_rules = nullptr;
    delete view->assistant_host;
    view->assistant_host = nullptr;
}

// The application goes: its question with it, and the rules are read
// again from the user's profile (the application's kept its own).
void main_view_options_unloaded(MainView *view, int before)
{
    // Called in two steps. With before nonzero only the assistant is hidden and the settings stay
    // as they are; the call with before at 0 does the rest.
    if (before) {
        if (assistant_control)
            assistant_control->hide();
        return;
    }
    if (view->wizard_questions)
        view->wizard_questions->forget();
    delete view->wiz_rules;
    view->wiz_rules = new WizRules;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // The database gets the user profile's signals and engine configuration again, as at the
    // start, in place of those set for the application.
    if (db) {
        if (ApplicationSignals *table = Signals::getsettings())
            db->ApplSetSignals(table);
        std::unique_ptr<ApplicationConfig> config(Preferences::get_config(user_profile()));
        db->ApplSetConfig(config.get());
    }
    if (assistant_control)
        assistant_control->unload_pressed();
}

// Shared by both preference menu entries; shadeFlags and messageCount go to the dialog as given.
// Cancel leaves the window's editor fields, the message limit and the ribbons alone.
void MainView::run_preferences(int shadeFlags, int messageCount)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // Read before the dialog opens, so that send_preferences gets the limit as it was before the
    // user's changes.
    int limit = Preferences::get_no_of_messages_to_keep();
    std::string title;
    if (const GString *format = GStringTables::GetGString(0, "PREFERENCES_TITLE")) {
        GString t;
        t.gsprintf(format, vizo_title);
        title = table_string_of(&t);
    }
    set_motif_resource(102);
    auto *d = new Preferences(this, messageCount, title.c_str(), shadeFlags);
    d->modal();
    if (!d->cancelled) {
        // The window keeps its own copy of the editor settings, so it must be refreshed from the
        // Preferences statics after the dialog.
        editor_command = Preferences::editor;
        editor_line_prefix = Preferences::pre_line_specifier;
        editor_line_suffix = Preferences::post_line_specifier;
        if (send_preferences(d, db, limit) && displaymgr)
            displaymgr->limit_messages();
        if (d->config)
            update_checkbox_preferences();
        if (displaymgr)
            displaymgr->filterreport_prefs_update();
    }
    // Deleted last, since cancelled and config are still read from the dialog after modal()
    // returns.
    delete d;
}

// The presence of ZORVAN_BASE in the environment drops the Make part of the dialog; a variable set
// to empty text counts too, as getenv then returns a non-null pointer.
long MainView::prefs(VObject &)
{
    run_preferences(getenv("ZORVAN_BASE") ? Preferences::Editor : Preferences::Editor | Preferences::Make, 0);
    return 0;
}

// The message count comes from the database, or is 0 when there is none.
long MainView::set_preferences(VObject &)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    run_preferences(Preferences::Ribbons | Preferences::Messages | Preferences::Editor | Preferences::AppTerminal |
                        Preferences::SourcePath,
                    db ? db->total_no_of_messages() : 0);
    return 0;
}

// The leading :: is needed here and in the methods below that share a name with a free function:
// inside the class the member's name hides the global one.
long MainView::set_signals(VObject &)
{
    ::set_signals(this, ApplicationDatabase::ApplBase(), vizo_title);
    return 0;
}

long MainView::vizo_assistant(VObject &)
{
    ::vizo_assistant(assistant_host, displaymgr);
    return 0;
}

// Also run by the callback given to WizardQuestions, so it must not come to depend on its VObject
// argument, which is empty there.
long MainView::filter_wizard(VObject &)
{
    filter_wizard_rules(this, wiz_rules);
    return 0;
}

void MainView::update_filter_wizard() { ::update_filter_wizard(wiz_rules); }

// After main_view_options_end the pointer is null and an answer does nothing; the same holds for
// the no answer below.
void MainView::yes_to_filter_wizard_message()
{
    if (wizard_questions)
        wizard_questions->yes_to_filter_wizard_message();
}

void MainView::no_to_filter_wizard_message()
{
    if (wizard_questions)
        wizard_questions->no_to_filter_wizard_message();
}

// The buttons are looked up by name, and a name the toolbar does not have is skipped, so a renamed
// button would silently stop following the run state.
void MainView::enablerun(int on)
{
    if (!control_bars || !control_bars->toolbar)
        return;
    for (const char *name : {"RunBtn", "MStepBtn", "UnloadBtn"})
        if (LToolBarButton *b = control_bars->toolbar->button(name))
            b->set_enabled(on);
}

// The order matters: the database's record is reset first, then the ribbons read their settings
// anew, and the save comes last so that the defaults are what is kept. Without a database the last
// two steps still run.
void MainView::reset_prefs_to_defaults()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (db)
        db->ApplResetConfig();
    update_checkbox_preferences();
    save_preferences(0);
}

// Makes each ribbon take its settings again. It must follow any change of the engine configuration
// made outside the ribbons, or their boxes go on showing the old values. The list may hold null
// entries, which are skipped.
void MainView::update_checkbox_preferences()
{
    if (control_bars && control_bars->ribbons)
        for (MVRibbon *r : control_bars->ribbons->ribbons)
            if (r)
                r->setup_initial_settings();
}
