// The one place the navigator reports problems to the user: warning,
// error, internal and fatal dialogs, console messages, the standard report
// of a file that cannot be used, and the out-of-memory question. It shows
// nothing itself: start-up gives it the message-box and console callbacks.
#pragma once

#include <cstdarg>
#include <vector>

class GString;

namespace navbase {
// The application's yes/no question (answers true for yes); unset: no.
void setYesNoHook(bool (*ask)(const GString *title, const GString *question));
}  // namespace navbase

class ErrorHandler {
public:
    using Exit = void (*)();
    using Message = void (*)(const GString *title, const GString *text);
    using Console = void (*)(const GString *text);
    using CMessage = void (*)(const char *title, const char *text);
    using CConsole = void (*)(const char *text);

    // Makes itself the program's error handler (`error_handler`) and routes
    // the string tables', profiles' and signal handler's reports to itself.
    ErrorHandler(const char *program, Exit exit, Message message, Console console);
    ErrorHandler(const char *program, Exit exit, CMessage message, CConsole console);
    ~ErrorHandler();
    ErrorHandler(const ErrorHandler &) = delete;
    ErrorHandler &operator=(const ErrorHandler &) = delete;

    void warning_dialog(const GString *format, ...);
    void error_dialog(const GString *format, ...);
    void internal_dialog(const GString *format, ...);
    void titled_dialog(const GString *title, const GString *format, ...);
    void fatal_dialog(const GString *format, ...);
    [[noreturn]] void fatal_message(const GString *format, ...);
    int fatal() const { return fatal_; }
    void console_message(const GString *text);
    // Codes: 0 create, 1 read, 2 status, 3 write, 4 decode, 5 kit
    // resource, 6 language file, 7 settings of another system, 8 menu.
    // Unless always is set, each name is reported once per run.
    // With a reason (the system's error text), the message ends with it.
    void cannot_access_file(const char *name, int code, int always, const char *reason = nullptr);
    bool alloc_failure(long size);

private:
    void show(const GString *title, const GString *text);
    void titled(const char *titleKey, const GString *format, va_list ap);
    void route();
    std::vector<char *> reported_;
    char *reserve_;
    int fatal_ = 0;
    const char *program_;
    Exit exit_;
    CMessage cmessage_ = nullptr;
    CConsole cconsole_ = nullptr;
    Message message_ = nullptr;
    Console console_ = nullptr;
};

extern ErrorHandler *error_handler;

bool cppv_alloc_failure(long size);
void cppv_listbox_full();
