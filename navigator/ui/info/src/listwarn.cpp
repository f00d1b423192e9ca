/*
 * Gives the list windows their warnings, titles and opening width, with wording taken from the
 * string tables and a fallback where a text is missing.
 */
#include "navinfo/listwarn.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/gstring.h>
#include <navkit/navkit.h>
#include <navwidgets/listbox.h>
#include <navwidgets/ltoolbar.h>

#include <string>

void list_warning(const char *key, const char *first, const char *second)
{
    const GString *format = GStringTables::GetGString(2, key);   // the table's own
    // The dialog needs both a handler and a table text. Otherwise the warning goes to the fault
    // report, as the formatted text or, failing that, the bare key.
    if (error_handler && format) {
        error_handler->warning_dialog(format, first ? first : "", second ? second : "");
        return;
    }
    GString text;
    if (format)
        text.gsprintf(format, first ? first : "", second ? second : "");
    report_fault("listwindow", __LINE__, "%s", text.text() ? text.text() : key);
}

long list_not_yet(const char *operation)
{
    report_fault("listwindow", __LINE__, "%s: not available in this release of the navigator", operation);
    console_message_callback((std::string(operation) + ": not available in this release").c_str());
    return 1;
}

std::string list_window_title(const char *kind_key, const std::string &name)
{
    std::string kind = table_string(0, kind_key);
    GString title;
    if (!name.empty())
        title.gsprintf(GStringTables::GetGString(0, "TITLE_FORMAT_APP"), kind.c_str(), name.c_str());
    else
        title.gsprintf(GStringTables::GetGString(0, "TITLE_FORMAT"), kind.c_str());
    // If formatting leaves no text, the kind alone serves as the title.
    return title.text() ? title.text() : kind;
}

void widen_for_lines(const char *section, const std::vector<std::string> &lines, int *x, int *y, int *w, int *h)
{
    // A width the user kept wins: with "w" in the profile, neither size nor position is touched.
    if (profile_int(section, "w", -1) >= 0)
        return;
    *w = QRKListBox::width_for_lines(*w, lines);
    fitOnScreen(x, y, w, h);
}
