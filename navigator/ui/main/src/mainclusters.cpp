// The main window's side of the clusters and the function-list pattern:
// the application's settings file, the kit's dialogs and the busy cursor.
#include "navmain/clusters.h"
#include "navmain/mainview.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

#include <cstring>

namespace {
// Null until the main window has made its AppInfo; asked for anew at each use, so it follows the
// application that is current then.
const char *settings_file() { return appinfo ? appinfo->get_appini() : nullptr; }

// A table text formatted with one number (the table's own when there is
// no such text).
std::string formatted(int table, const char *key, int value)
{
    const GString *format = GStringTables::GetGString(table, key);
    GString out;
    // A missing format, a negative result and an empty output all end in the plain table text
    // below, so the dialog still has something to show.
    if (format && out.gsprintf(format, value) >= 0 && out.text())
        return out.text();
    return table_string(table, key);
}
}  // namespace

// The normal exit calls this while the engine still holds the executable, before
// unload_everything; without a database nothing is written.
void MainView::saveClusters()
{
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        save_clusters(*db, settings_file());
}

// Hands the kit's dialogs and the database's count to choose_function_pattern as callbacks, and
// returns the chosen pattern in a new[] array that the caller must delete[]. Null means that no
// pattern was chosen.
char *MainView::get_functionlist_regularexp(int ask)
{
    eggtimer.beginWait();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    FunctionPatternQuestions q;
    // Without a database the answer is -1, which cannot be mistaken for a pattern that matches 0
    // functions.
    q.count = [db](const std::string &pattern) { return db ? db->ApdGetFunctionCount(pattern.c_str()) : -1; };
    // The busy cursor is lifted while the user types. A cancelled dialog returns false and leaves
    // *answer untouched.
    q.ask = [this](const std::string &initial, std::string *answer) {
        eggtimer.endWait();
        char *typed = VInput::dialog(table_string(0, "REGULAR_EXP_TITLE").c_str(),
                                     table_string(1, "ENTER_REGULAR_EXPRESSION_TXT").c_str(), initial.c_str(), this);
        eggtimer.beginWait();
        if (!typed)
            return false;
        *answer = typed;
        delete[] typed;
        return true;
    };
    q.too_many = [this](int count) {
        eggtimer.endWait();
        int answer = VYesNo::question(formatted(2, "REDUCE_FUNCTIONS_WITH_RE_MSG", count).c_str(),
                                      table_string(0, "WARNING_TITLE").c_str(), this, true);
        // A cancelled question (below 0) leaves the busy cursor off; yes or no puts it back for
        // the work that follows.
        if (answer >= 0)
            eggtimer.beginWait();
        return answer;
    };
    std::string pattern;
    if (!choose_function_pattern(settings_file(), ask, q, &pattern))
        return nullptr;
    update();
    // The extra byte takes the terminating null: a pattern of 3 characters needs 4.
    char *out = new char[pattern.size() + 1];
    memcpy(out, pattern.c_str(), pattern.size() + 1);
    return out;
}
