// How the traced program's signals are handled: per signal whether the
// engine stops the program, reports the signal and passes it on. The
// engine owns the list and its defaults; the navigator keeps the user's
// choices per application (section "Signals dialog": "no_of_signals" and
// "signals", each entry "name;stop;show;pass;"), sends them by position
// ("set_signals") and edits them in the Signals dialog.
#pragma once

#include <views/vdialog.h>

#include <vector>

class ApplicationSignals;
class ApplicationDatabase;
class VView;

class Signals : public VDialog {
    V_DECLARE_CLASS(Signals)
public:
    static constexpr const char *kSection = "Signals dialog";
    // The most entries a stored table is read with: a count beyond it in
    // the profile is no real table.
    static constexpr int kMostSignals = 1024;

    Signals() = default;
    Signals(VWindow *parent, const char *title);
    ~Signals() override;
    int free() override
    {
        delete this;
        return 1;
    }

    // The table of the profile (the application's, else the user's), the
    // caller's; null when none is stored.
    static ApplicationSignals *getsettings();
    static void savesettings(ApplicationSignals *table);
    static void savesettings(int count, const char *text);
    // The stored form of a table: "name;stop;show;pass;" for each filled
    // entry, in order; *count gets the number of entries written.
    static std::string format(const ApplicationSignals *table, int *count);
    // The entries of a stored text, `count` places (places past the last
    // whole entry stay empty).
    static ApplicationSignals *parse(int count, const char *text);

    // The rows from a copy of the table, the headers and the buttons.
    void create_controls(ApplicationSignals *table);
    int okclick();
    int resetclick();
    int cancelclick();
    int enterHit() override { return okclick(), 1; }
    long ok_pressed(VObject &) { return okclick(); }
    long reset_pressed(VObject &) { return resetclick(); }
    long cancel_pressed(VObject &) { return cancelclick(); }
    bool close() override
    {
        cancelclick();
        return false;
    }
    static void getsize(int *x, int *y);
    void save_new_settings();
    void send_reset_signals();

    // The working table (owned until OK hands it to the database).
    ApplicationSignals *table = nullptr;
    VView *rows_view = nullptr;
    std::vector<VTextBox *> names;
    std::vector<VCheckBox *> stops, shows, passes;
    VButton *ok_button = nullptr, *reset_button = nullptr, *cancel_button = nullptr;
    int accepted = 0;

private:
    void make_rows();
    void drop_rows();
    void check_rows();
};

// The main window's command: the engine's table asked for, the dialog run
// on it modally. Nothing opens when the engine gives no table.
void set_signals(VWindow *parent, ApplicationDatabase *db, const char *program_title);
