#include "navbase/errhand.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/gtables.h"
#include "navbase/profile.h"
#include "navbase/signals.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

ErrorHandler *error_handler = nullptr;

namespace {
constexpr long kReserve = 100000;
bool (*yesNo)(const GString *, const GString *) = nullptr;

GString *table(int t, const char *key) { return GStringTables::GetGString(t, key); }

// The reports of the lower layers, once an error handler exists.
void tablesCannotAccess(const char *path)
{
    if (error_handler)
        error_handler->cannot_access_file(path, 6, 1);
}
void profileCannotAccess(const char *text, int code, int always)
{
    if (error_handler)
        error_handler->cannot_access_file(text, code, always);
}
// Texts already formatted are placed whole, never formatted again.
const GString asIs("%1#S");
void signalWarning(const GString *text)
{
    if (error_handler)
        error_handler->warning_dialog(&asIs, text);
}
void signalInternal(const GString *text)
{
    if (error_handler)
        error_handler->internal_dialog(&asIs, text);
}
}  // namespace

void navbase::setYesNoHook(bool (*ask)(const GString *, const GString *)) { yesNo = ask; }

ErrorHandler::ErrorHandler(const char *program, Exit exit, Message message, Console console)
    : reserve_(new (std::nothrow) char[kReserve]), program_(program ? program : ""), exit_(exit), message_(message),
      console_(console)
{
    route();
}

ErrorHandler::ErrorHandler(const char *program, Exit exit, CMessage message, CConsole console)
    : reserve_(new (std::nothrow) char[kReserve]), program_(program ? program : ""), exit_(exit), cmessage_(message),
      cconsole_(console)
{
    route();
}

void ErrorHandler::route()
{
    error_handler = this;
    navbase::setCannotAccessFileHook(tablesCannotAccess);
    navbase::setProfileErrorHook(profileCannotAccess);
    navbase::SignalDialogs d;
    d.warning = signalWarning;
    d.internal = signalInternal;
    d.ask = yesNo;
    navbase::setSignalDialogs(d);
}

ErrorHandler::~ErrorHandler()
{
    for (char *n : reported_)
        delete[] n;
    delete[] reserve_;
    if (error_handler == this) {
        error_handler = nullptr;
        navbase::setCannotAccessFileHook(nullptr);
        navbase::setProfileErrorHook(nullptr);
        navbase::setSignalDialogs(navbase::SignalDialogs{});
    }
}

void ErrorHandler::show(const GString *title, const GString *text)
{
    if (message_) {
        message_(title, text);
    } else if (cmessage_) {
        char *t = title->chstr(), *m = text->chstr();
        cmessage_(t, m);
        delete[] t;
        delete[] m;
    }
}

void ErrorHandler::titled(const char *titleKey, const GString *format, va_list ap)
{
    GString title, text;
    title.gsprintf(table(0, titleKey), program_);
    text.vgsprintf(format, ap);
    show(&title, &text);
}

void ErrorHandler::warning_dialog(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    titled(WARNING_TITLE, format, ap);
    va_end(ap);
}

void ErrorHandler::error_dialog(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    titled(ERROR_TITLE, format, ap);
    va_end(ap);
}

void ErrorHandler::internal_dialog(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    titled(INTERNAL_ERROR_TITLE, format, ap);
    va_end(ap);
}

void ErrorHandler::titled_dialog(const GString *title, const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    GString text;
    text.vgsprintf(format, ap);
    va_end(ap);
    GString empty("");
    show(title ? title : &empty, &text);
}

void ErrorHandler::fatal_dialog(const GString *format, ...)
{
    if (fatal_)
        exit(1);   // a second fatal report while the first is shown
    fatal_ = 1;
    delete[] reserve_;
    reserve_ = nullptr;
    GString title, text;
    title.gsprintf(table(0, FATAL_ERROR_MSG), program_, program_);
    va_list ap;
    va_start(ap, format);
    text.vgsprintf(format, ap);
    va_end(ap);
    show(&title, &text);
    if (exit_)
        exit_();
}

void ErrorHandler::fatal_message(const GString *format, ...)
{
    if (fatal_)
        exit(1);
    GString text;
    va_list ap;
    va_start(ap, format);
    text.vgsprintf(format, ap);
    va_end(ap);
    fatal_ = 1;
    delete[] reserve_;
    reserve_ = nullptr;
    if (exit_) {
        console_message(&text);
        GString line;
        line.gsprintf(table(2, FATAL_ERROR_MSG), program_, program_);
        console_message(&line);
        exit_();
    } else {
        char *m = text.chstr();
        fprintf(stderr, "%s: %s\n", program_, m);
        delete[] m;
    }
    // A fatal report is a failure, whatever the exit callback did.
    exit(1);
}

void ErrorHandler::console_message(const GString *text)
{
    if (console_) {
        console_(text);
    } else if (cconsole_) {
        char *c = text->chstr();
        cconsole_(c);
        delete[] c;
    }
}

void ErrorHandler::cannot_access_file(const char *name, int code, int always, const char *reason)
{
    if (!name)
        return;
    if (!always) {
        for (const char *n : reported_)
            if (strcmp(n, name) == 0)
                return;
        size_t len = strlen(name);
        char *copy = new char[len + 1];
        memcpy(copy, name, len + 1);
        reported_.push_back(copy);
    }
    static char *const *const keys[] = {&CANNOT_CREATE_FILE_MSG, &CANNOT_READ_FILE_MSG,   &CANNOT_STAT_FILE_MSG,
                                        &CANNOT_WRITE_FILE_MSG,  &CANNOT_DECODE_FILE_MSG, &CANNOT_ACCESS_ARCHIVE_MSG,
                                        nullptr,                 &CANNOT_USE_SETTINGS_MSG, &CANNOT_ACCESS_MENU_MSG};
    GString builtIn("Cannot access language file %1#s - sorry cannot continue");
    GString unknown("%1#s");
    const GString *format = &unknown;
    if (code == 6)
        format = &builtIn;
    else if (code >= 0 && code <= 8)
        format = table(2, *keys[code]);
    GString text;
    text.gsprintf(format, name);
    if (reason && *reason) {
        GString joined;
        GString join("%1#S: %2#s");
        joined.gsprintf(&join, &text, reason);
        text = joined;
    }
    console_message(&text);
    // The text is shown as it stands: a '%' in a file name is not a format.
    warning_dialog(&asIs, &text);
}

bool ErrorHandler::alloc_failure(long size)
{
    delete[] reserve_;
    reserve_ = nullptr;
    report_fault("errhand", __LINE__, "Out of Memory");
    bool retry = false;
    if (yesNo) {
        GString empty("");
        GString *title = table(0, OUT_OF_MEMORY_TITLE), *question = table(2, NOT_ENOUGH_MEMORY_RETRY_MSG);
        retry = yesNo(title ? title : &empty, question ? question : &empty);
    }
    if (retry)
        report_fault("errhand", __LINE__, "Retrying Memory Allocation %ld", size);
    else
        report_fault("errhand", __LINE__, "Trying to Exit %ld", size);
    reserve_ = new (std::nothrow) char[kReserve];
    if (!retry && exit_)
        exit_();
    return retry;
}

bool cppv_alloc_failure(long size) { return error_handler ? error_handler->alloc_failure(size) : false; }

void cppv_listbox_full()
{
    report_fault("errhand", __LINE__, "List Box Full");
    if (error_handler)
        error_handler->titled_dialog(table(0, LISTBOX_FULL_TITLE), table(2, NOT_ENOUGH_LISTBOX_SPACE_MSG));
}
