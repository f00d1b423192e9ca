// The ring of the last messages of a message layer, each with the time it
// was logged, written to "<prefix>_<pid>.msg" on request (a signal, a
// crash). It records only while QRK_LOGGING is set in the environment.
#pragma once

#include <cstdio>

inline constexpr int kMsgLogText = 4096;
inline constexpr int kMsgLogSlots = 100;

struct MsgLog {
    char text[kMsgLogText + 1];
    char time[32];
    MsgLog();
    explicit MsgLog(const char *t);
    void set(const char *t);
    void clear() { text[0] = 0; }
    void log_to_file(FILE *stream) const;
};

class MsgLogs {
public:
    MsgLogs();
    ~MsgLogs();
    void add(const char *text);
    void add(const MsgLog &message);
    int held() const;
    // Writes the messages, oldest first, to the open descriptor with write()
    // only, so that a crash handler may call it.
    void write_fd(int fd) const;
    void log_to_file() const;

private:
    MsgLog *slots_;
    int oldest_ = 0;
    int next_free_ = 0;
};

class MsgLog_if {
public:
    explicit MsgLog_if(int n);
    ~MsgLog_if();
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void log_to_file();
    MsgLogs *ring() const { return ring_; }

    // Where the file goes: the working directory, else this fallback
    // directory (the navigator's private run directory for the engine).
    static void set_fallback_dir(const char *dir);
    static void set_prefix(const char *prefix);
    // Opens the log file as log_to_file does (0600, no links followed);
    // answers the descriptor or -1.
    static int open_file();

private:
    MsgLogs *ring_;
};

extern MsgLog_if *last_msgs;
