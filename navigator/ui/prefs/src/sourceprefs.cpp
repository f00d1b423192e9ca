// The source view's preferences dialog and its round trip.
#include "prefs/sourceprefs.h"
#include "prefs/engineconfig.h"

#include <appdb/appdb.h>
#include <appstate/settings.h>
#include <navkit/navkit.h>
#include <navviewbase/viewprefs.h>
#include <navwidgets/ltoolbar.h>
#include <views/vnotifier.h>

V_DEFINE_CLASS(SourcePreferences, IODialog)

namespace {
std::string text_of(const char *key) { return table_string(1, key); }
}  // namespace

// Builds the controls and also runs the dialog, so when new returns the user has already answered
// and the result can be read from ok_pressed, asi, six and ani. The starting values are a for
// asi_box, s for six_box and n for ani_box; any non-zero value ticks the box.
SourcePreferences::SourcePreferences(VWindow *parent, int x, int y, int a, int s, int n,
                                     const std::function<void(SourcePreferences *)> &run)
    : IODialog(parent, x, y, kWidth, kHeight, nullptr)
{
    setTitle(table_string(0, "SOURCE_VIEW_PREFS_TITLE").c_str());
    create_textbox(VFrame(10, 10, 200, 20), StyleDefault, text_of("SRCVPREFS_RUN_PROMPT_TXT").c_str());
    ani_box = create_checkbox(VFrame(20, 40, 200, 20), StyleDefault, text_of("SRCVPREFS_SLA_TXT").c_str(),
                              methodOf(SourcePreferences, ani_click));
    asi_box = create_checkbox(VFrame(40, 60, 220, 20), StyleDefault, text_of("SRCVPREFS_ACF_TXT").c_str(), nullptr);
    create_textbox(VFrame(10, 110, 200, 20), StyleDefault, text_of("SRCVPREFS_STEP_PROMPT_TXT").c_str());
    six_box = create_checkbox(VFrame(20, 140, 250, 20), StyleDefault, text_of("SRCVPREFS_SIEF_TXT").c_str(), nullptr);
    ok_button = create_pushbutton(VFrame(20, 190, 100, 30), StyleDefault, text_of("PUSHBTTN_OK_TXT").c_str(),
                                  methodOf(SourcePreferences, ok_click));
    cancel_button = create_pushbutton(VFrame(170, 190, 100, 30), StyleDefault,
                                      text_of("PUSHBTTN_CANCEL_TXT").c_str(),
                                      methodOf(SourcePreferences, cancel_click));
    int sx = x, sy = y;
    keepOnScreen(&sx, &sy, kWidth, kHeight);
    if (sx != x || sy != y)
        move(sx, sy);
    asi_box->check(a != 0);
    six_box->check(s != 0);
    ani_box->check(n != 0);
    VObject none;
    // The handler is run once by hand, after ani_box has its value, so that asi_box starts
    // disabled when n is 0. It ignores its argument, so an empty VObject will do.
    ani_click(none);
    if (run)
        run(this);
    else
        modal();
}

SourcePreferences::~SourcePreferences() = default;

// The asi box is offered only while ani is on; its state is kept.
long SourcePreferences::ani_click(VObject &)
{
    asi_box->enable(ani_box->isChecked());
    return 1;
}

long SourcePreferences::ok_click(VObject &)
{
    // A disabled asi_box is read like the others: with asi ticked and ani then switched off, the
    // result is asi 1 and ani 0.
    asi = asi_box->isChecked() ? 1 : 0;
    six = six_box->isChecked() ? 1 : 0;
    ani = ani_box->isChecked() ? 1 : 0;
    hide();
    ok_pressed = 1;
    ok();
    return 1;
}

long SourcePreferences::cancel_click(VObject &)
{
    hide();
    ok_pressed = 0;
    cancel();
    return 1;
}

// Closing the window counts as Cancel, which leaves ok_pressed at 0. The object has to outlive
// this call, because run_source_preferences still reads ok_pressed and then deletes it.
bool SourcePreferences::close()
{
    VObject none;
    cancel_click(none);
    return false;
}

int run_source_preferences(VWindow *parent, const std::function<void(SourcePreferences *)> &run)
{
    set_motif_resource(23);   // "SourcePreferences"
    int x = 100, y = 100;
    Window root, child;
    int wx, wy;
    unsigned int mask;
    // The pointer's position relative to the root window replaces x and y, so the dialog opens
    // where the pointer is. The other outputs are required by the call and ignored.
    XQueryPointer(notifier.display(), DefaultRootWindow(notifier.display()), &root, &child, &x, &y, &wx, &wy, &mask);
    const char *s = EngineConfig::kSection;
    auto *d = new SourcePreferences(parent, x, y, profile_int(s, "SOasi", 0), profile_int(s, "SOsix", 1),
                                    profile_int(s, "SOani", 1), run);
    int ok = d->ok_pressed;
    if (ok) {
        if (ApplicationDatabase *db = ApplicationDatabase::ApplBase()) {
            // Without a configuration yet, the defaults carry the three.
            ApplicationConfig fresh;
            // An existing configuration is changed in place through c, which is why ApplSetConfig
            // needs no argument in that case.
            ApplicationConfig *c = db->config() ? db->config() : &fresh;
            c->SOasi = short(d->asi);
            c->SOsix = short(d->six);
            c->SOani = short(d->ani);
            // Sends "configure" only while a program is loaded.
            if (c == &fresh)
                db->ApplSetConfig(&fresh);
            else
                db->ApplSetConfig();
        }
        // The profile is written even when there is no database, so the choice is found by the
        // profile_int calls above the next time the dialog opens.
        profile_write(s, "SOasi", d->asi ? "1" : "0");
        profile_write(s, "SOsix", d->six ? "1" : "0");
        profile_write(s, "SOani", d->ani ? "1" : "0");
        // The main window writes its other preferences with them.
        if (ViewPreferences::mainSavePreferences())
            ViewPreferences::mainSavePreferences()();
    }
    delete d;
    return ok;
}
