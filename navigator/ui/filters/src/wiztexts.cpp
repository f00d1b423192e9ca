/*
 * Looks strings up in GStringTables by number, 0 for titles, 1 for labels, 2 for messages, with a
 * substitute for missing entries.
 */
#include "wiztexts.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <views/vdialog.h>

namespace wiztext {

std::string title(const char *key)
{
    const GString *name = GStringTables::GetGString(0, key);
    if (!name || !name->text())
        return key ? key : "";
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");
    if (!format)
        return name->text();
    GString t;
    t.gsprintf(format, name->text());
    // A null text must not reach the std::string constructor, so the unformatted title stands in.
    return t.text() ? t.text() : name->text();
}

std::string text(int table, const char *key, const char *fallback)
{
    const GString *g = GStringTables::GetGString(table, key);
    return g && g->text() ? g->text() : fallback ? fallback : "";
}

void label(VWindow *control, const char *key)
{
    // The cast also gives null for a window that is no VControl; a missing entry puts the current
    // text back.
    if (auto *c = dynamic_cast<VControl *>(control))
        c->putText(text(1, key, c->getText()).c_str());
}

void error(const char *key, const char *argument)
{
    const GString *format = GStringTables::GetGString(2, key);
    if (error_handler && format) {
        error_handler->error_dialog(format, argument ? argument : "");
        return;
    }
    // Also reached when a handler exists but table 2 lacks the key.
    report_fault("wizard", __LINE__, "%s %s", key, argument ? argument : "");
}

}  // namespace wiztext
