// The signal settings: the table's stored form and the Signals dialog.
#include "prefs/signals.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/settings.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <cstdlib>
#include <cstring>
#include <string>

V_DEFINE_CLASS(Signals, VDialog)

namespace {
constexpr const char *kSection = Signals::kSection;
// Left edges of the three checkbox columns, shared by the headings in create_controls and the
// boxes in make_rows so that they line up.
constexpr int kStopX = 255, kShowX = 359, kPassX = 463;

const char *user() { return AppInfo::user_profile(); }
// Picks the profile that holds the signal table: the application's own if it has one, otherwise
// the user's. The result can be null, and callers test for that. The dialog's position does not go
// through here; it is kept in the user profile.
const char *either()
{
    const char *app = appinfo ? appinfo->get_appini() : nullptr;
    return app ? app : user();
}

// Falls back to the key itself, so a missing string shows up as its key and the result is not null
// for a non-null key.
const char *text(int table, const char *key)
{
    const GString *g = GStringTables::GetGString(table, key);
    return g && g->text() ? g->text() : key;
}

// The next field up to ";" from *p; false (and *p unchanged) when there
// is no ";".
bool field(const char **p, std::string *out)
{
    const char *semi = strchr(*p, ';');
    if (!semi)
        return false;
    out->assign(*p, size_t(semi - *p));
    *p = semi + 1;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- the stored table

ApplicationSignals *Signals::parse(int count, const char *stored)
{
    if (count <= 0)
        return nullptr;
    // The caller owns the returned table. It has count places even when the stored text holds
    // fewer entries.
    auto *table = new ApplicationSignals(count);
    const char *p = stored ? stored : "";
    for (int i = 0; i < count; ++i) {
        // Reading goes through a copy of p, which moves on only after all four fields are found.
        // With count 2 and "A;1;1;0;B;0;", place 0 is filled, while place 1 fails at its third
        // field and stays empty.
        const char *at = p;
        std::string name, stop, show, pass;
        if (!field(&at, &name) || !field(&at, &stop) || !field(&at, &show) || !field(&at, &pass))
            continue;   // this place stays empty; the next starts here again
        p = at;
        table->set(new ApplicationSignal(name.c_str(), atoi(stop.c_str()), atoi(show.c_str()), atoi(pass.c_str())),
                   i);
    }
    return table;
}

ApplicationSignals *Signals::getsettings()
{
    const char *p = either();
    if (!p)
        return nullptr;
    // The count is the profile's word only: a table of more entries than
    // any system has is none.
    int n = GetQRKPrivateProfileInt(kSection, "no_of_signals", 0, p);
    if (n <= 0 || n > kMostSignals)
        return nullptr;
    std::string stored = GetQRKPrivateProfileText(kSection, "signals", "", p);
    // As long as that many entries may be, no longer.
    size_t longest = size_t(n) * 128 - 1;
    // The cut may fall inside an entry, which then lacks its last ";" and is left out by parse as
    // an empty place. For n = 2 the limit is 255 characters.
    if (stored.size() > longest)
        stored.resize(longest);
    return parse(n, stored.c_str());
}

// Writes the form that parse reads: a signal A with stop 1, show 0 and pass 1 becomes "A;1;0;1;".
// The count given back is the number of entries written, not the size of the table, so it matches
// the text when places are empty. A null table gives an empty text and 0.
std::string Signals::format(const ApplicationSignals *table, int *count)
{
    std::string out;
    int n = 0;
    for (int i = 0; table && i < table->count(); ++i) {
        // An empty place (left by a stored text cut short) is not written;
        // empty places only ever follow the filled ones.
        const ApplicationSignal *s = table->signal(i);
        if (!s)
            continue;
        out += std::string(s->nameD ? s->nameD : "") + ";" + std::to_string(s->stopD) + ";" +
               std::to_string(s->showD) + ";" + std::to_string(s->passD) + ";";
        ++n;
    }
    if (count)
        *count = n;
    return out;
}

void Signals::savesettings(ApplicationSignals *table)
{
    int n = 0;
    std::string stored = format(table, &n);
    savesettings(n, stored.c_str());
}

void Signals::savesettings(int count, const char *stored)
{
    const char *p = either();
    if (!p)
        return;
    // Both values belong together, since getsettings uses the count to decide how much of the text
    // to read. Change one only with the other.
    WriteQRKPrivateProfileString(kSection, "no_of_signals", std::to_string(count).c_str(), p);
    WriteQRKPrivateProfileString(kSection, "signals", stored ? stored : "", p);
    FlushProfile(p);
}

// ---------------------------------------------------------------- the dialog

Signals::Signals(VWindow *parent, const char *title)
    : VDialog(VFrame(100, 100, 550, 700), parent, "Signals", StyleCaption | StyleCloseBox | StyleHidden)
{
    realize();
    setTitle(title ? title : "");
    move(100, 100, 550, 700);
}

Signals::~Signals()
{
    // Null after okclick has handed the table on, so that table is not deleted a second time here.
    delete table;
}

// Reads the corner where the dialog was last left, not its width or height. Each coordinate
// defaults to 100 when it is not stored or there is no user profile.
void Signals::getsize(int *x, int *y)
{
    const char *u = user();
    *x = u ? GetQRKPrivateProfileInt(kSection, "x", 100, u) : 100;
    *y = u ? GetQRKPrivateProfileInt(kSection, "y", 100, u) : 100;
}

// Fills the dialog once the object exists. The dialog works on a table object of its own built
// from given; it does not delete given, which stays the caller's concern.
void Signals::create_controls(ApplicationSignals *given)
{
    rows_view = new VView(VFrame(0, 0, 550, 610), this);
    rows_view->attachWin(AttachLeft, AttachFrame, 0);
    rows_view->attachWin(AttachRight, AttachFrame, 0);
    rows_view->attachWin(AttachTop, AttachFrame, 0);
    // The 90 left free at the bottom is the strip where the three buttons sit.
    rows_view->attachWin(AttachBottom, AttachFrame, 90);
    delete table;
    table = new ApplicationSignals(given);
    new VTextBox(VFrame(kStopX, 15, 52, 15), rows_view, "StopHeader", StyleDefault, text(1, "SIGNALS_STOP_TXT"));
    new VTextBox(VFrame(kShowX, 15, 52, 15), rows_view, "ShowHeader", StyleDefault, text(1, "SIGNALS_SHOW_TXT"));
    new VTextBox(VFrame(kPassX, 15, 52, 15), rows_view, "PassHeader", StyleDefault, text(1, "SIGNALS_PASS_TXT"));
    make_rows();
    auto button = [&](int x, const char *key, const char *name, method m) {
        auto *b = new VButton(VFrame(x, 700 - 60, 78, 30), this, name, StyleDefault, text(1, key));
        b->uponClick(this, m);
        b->attachWin(AttachBottom, AttachFrame, 30);
        return b;
    };
    ok_button = button(78, "PUSHBTTN_OK_TXT", "OK", methodOf(Signals, ok_pressed));
    reset_button = button(234, "PUSHBTTN_RESET_TXT", "Reset", methodOf(Signals, reset_pressed));
    cancel_button = button(390, "PUSHBTTN_CANCEL_TXT", "Cancel", methodOf(Signals, cancel_pressed));
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // Resetting asks the engine for its defaults, so the button is live only while an executable
    // is loaded.
    reset_button->enable(db && db->executable_loaded());
    realizeTree();
    frameChildren();
    int x = 100, y = 100;
    getsize(&x, &y);
    move(x, y, 550, 700);
}

// Adds one row for each place in the table, including empty ones, so that index i means the same
// signal in names, stops, shows, passes and table. It appends to those lists, so they must be
// empty beforehand. Row 2, for example, is placed at y = 30 + 15 * 2 = 60.
void Signals::make_rows()
{
    int n = table ? table->count() : 0;
    for (int i = 0; i < n; ++i) {
        const ApplicationSignal *s = table->signal(i);
        int y = 30 + 15 * i;
        std::string r = std::to_string(i);
        names.push_back(new VTextBox(VFrame(20, y, 203, 15), rows_view, ("Signal" + r).c_str(), StyleDefault,
                                     s && s->nameD ? s->nameD : ""));
        auto box = [&](int x, const char *what, int on) {
            auto *b = new VCheckBox(VFrame(x, y, 26, 15), rows_view, (what + r).c_str(), StyleAutoToggle, "");
            b->check(on != 0);
            // An empty place has nothing to switch.
            b->enable(s != nullptr);
            return b;
        };
        stops.push_back(box(kStopX, "Stop", s ? s->stopD : 0));
        shows.push_back(box(kShowX, "Show", s ? s->showD : 0));
        passes.push_back(box(kPassX, "Pass", s ? s->passD : 0));
    }
    // The drawing height follows the number of rows: 20 rows need 30 + 300 + 10 = 340.
    rows_view->setDrawingSize(530, 30 + 15 * n + 10);
    rows_view->realizeTree();
}

// Removes the rows but leaves the column headings. The lists are cleared after the deletes so that
// no pointer to a deleted control remains for check_rows or save_new_settings to use.
void Signals::drop_rows()
{
    for (auto *list : {&stops, &shows, &passes})
        for (VCheckBox *b : *list)
            delete b;
    for (VTextBox *t : names)
        delete t;
    names.clear(), stops.clear(), shows.clear(), passes.clear();
}

// Looping over stops alone is enough, because make_rows adds to all three checkbox lists together.
void Signals::check_rows()
{
    for (size_t i = 0; i < stops.size(); ++i) {
        const ApplicationSignal *s = table ? table->signal(int(i)) : nullptr;
        stops[i]->check(s && s->stopD);
        shows[i]->check(s && s->showD);
        passes[i]->check(s && s->passD);
    }
}

// Stores the window position, then copies the checkboxes into the table and stores that. The table
// must still be held here, so this runs before okclick gives it away. Without a user profile the
// position is skipped, but the signals are still saved if either() finds a profile.
void Signals::save_new_settings()
{
    if (const char *u = user()) {
        int x = 0, y = 0, w = 0, h = 0;
        // The frame's corner: the dialog is moved there when it opens
        // again, so its own corner would creep down by the title bar.
        window_place(this, &x, &y, &w, &h);
        keepOnScreen(&x, &y, w, h);
        WriteQRKPrivateProfileString(kSection, "x", std::to_string(x).c_str(), u);
        WriteQRKPrivateProfileString(kSection, "y", std::to_string(y).c_str(), u);
        FlushProfile(u);
    }
    for (size_t i = 0; table && i < stops.size(); ++i)
        if (ApplicationSignal *s = table->signal(int(i))) {
            s->stopD = stops[i]->isChecked() ? 1 : 0;
            s->showD = shows[i]->isChecked() ? 1 : 0;
            s->passD = passes[i]->isChecked() ? 1 : 0;
        }
    savesettings(table);
}

int Signals::okclick()
{
    save_new_settings();
    // The member is cleared before the table is passed on, so the destructor cannot delete what
    // the database now has. With no database to take it, the table is deleted here instead.
    ApplicationSignals *handed = table;
    table = nullptr;
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->ApplSetSignals(handed);
    else
        delete handed;
    accepted = 1;
    endModal();
    return 1;
}

// Asks the engine to reset at once, then rebuilds the dialog's own table from the answer. Nothing
// is written to the profile until OK is pressed. The defaults are not deleted here.
void Signals::send_reset_signals()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApplicationSignals *defaults = db ? db->ApplResetSignals() : nullptr;
    if (!defaults)
        return;   // the engine did not reset: the rows stay as they are
    delete table;
    table = new ApplicationSignals(defaults);
    // The engine's table may have other signals than the rows: the rows
    // are made again from it.
    if (int(stops.size()) != table->count()) {
        // The old rows must go first, because make_rows appends to the lists.
        drop_rows();
        make_rows();
    }
    check_rows();
}

int Signals::resetclick()
{
    send_reset_signals();
    return 1;
}

int Signals::cancelclick()
{
    // The edited checkboxes are simply dropped: they reach the table and the profile only through
    // save_new_settings, and the destructor frees the table.
    accepted = 0;
    endModal();
    return 1;
}

// Runs the dialog from start to finish for the engine's current table. Without a table it reports
// why and returns before any window is made.
void set_signals(VWindow *parent, ApplicationDatabase *db, const char *program_title)
{
    ApplicationSignals *engine = db ? db->ApplGetSignals() : nullptr;
    if (!engine) {
        // The table is the engine's, for a loaded program: the user is told
        // rather than left with a menu item that does nothing.
        bool loaded = db && db->executable_loaded();
        report_fault("signals", __LINE__, "no signal table: %s",
                     loaded ? "the engine gave none" : "no executable is loaded");
        // The handler and the message text may each be absent; the fault has been reported by then
        // in either case.
        if (error_handler)
            if (GString *text = GStringTables::GetGString(2, loaded ? "NO_SIGNAL_TABLE_MSG" : "SIGNALS_NEED_A_PROGRAM_MSG")) {
                GString asIs("%1#S");
                error_handler->warning_dialog(&asIs, text);
            }
        return;
    }
    std::string title;
    if (const GString *format = GStringTables::GetGString(0, "SIGNALS_TITLE")) {
        GString t;
        t.gsprintf(format, program_title ? program_title : "");
        title = t.text() ? t.text() : "";
    }
    set_motif_resource(104);
    auto *d = new Signals(parent, title.c_str());
    d->create_controls(engine);
    d->show();
    // The button handlers run while modal() is active and end it through endModal(), so the dialog
    // is deleted only after they have finished with it.
    d->modal();
    delete d;
}
