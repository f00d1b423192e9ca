// The engine's controller: its start-up, options, replies and the load and
// run states. Every request handler of the core is a member without
// arguments that reads the request payload and leaves its reply in xdp.
#pragma once

#include <cstdio>

class GString;
class Config;
class StrList;
class Obuff;

class Control {
public:
    explicit Control(unsigned flags);
    ~Control();

    // Start-up and the run (start-up, options, load and run states).
    void connect(int argc, char **argv);
    void connect_to_client(int argc, char **argv);
    static const char *vizo_bin_dir();
    void set_options();
    void execute();
    void wait_to_run();
    void load_warning(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void get_process_id();
    int load();
    void option_letters(char *out, size_t size) const;

    // Replies.
    void error(const GString *format, ...);
    void info(const GString *format, ...);
    [[noreturn]] void swansong(const GString *format, ...);
    int output_to_file(Obuff &buffer);
    void send_last_message(const GString *text);

    // Requests handled with the load and run states.
    void run();
    void continue_request();
    void step_request();
    void run_into_request();
    void run_outof_request();
    void stop();
    void stopped();
    void set_unload_inferior();
    void detach();
    void set_stop_inferior();
    void load_request(int kind);
    void set_params();
    void set_corefile();
    void ignore_modules();
    void noop() {}
    void step();
    void run_into();
    void run_outof();

    // Signal settings and program details (signalrequests.cpp).
    void signals_set();
    void signals_list();
    void signals_initialise();
    void list_program_details();

    // The handlers of the program database and of the run-time model are
    // theirs: each registers them for its rows of the request table
    // (handlers.h).

    // Handlers that the request Parts provide.
#define PENDING(decl) void decl;
#include "pending.def"
#undef PENDING

    int state = 0;
    int run_kind = 1;
    char *load_warnings = nullptr;
    unsigned *options;
    unsigned *settings;
    char *source_list = nullptr;
    char *parameters = nullptr;
    char *core_file = nullptr;
    char *filter_database = nullptr;
    Config *options_store = nullptr;
    int run_limit = 0;
    int run_count = 0;
    int stop_pending = 0;
    int reload_stop_points = 0;
    int send_flag = 1;
    int attach_pid = 0;
    FILE *message_log = nullptr;
    StrList *source_extensions;
    StrList *clinkage_extensions;
    int function_table_size = 4096;
    int stop_point_table_size = 4096;
    int module_table_size = 256;
    int class_table_size = 1024;
    int global_table_size = 2048;
    int constant_table_size = 2048;
    int library_count = 250;
    char *core_directory = nullptr;
    int timeout = 100000;

    // Whether a load request has stored a source list yet.
    bool loaded_once() const { return source_list != nullptr; }

private:
    unsigned option_word_ = 0;
    unsigned settings_word_ = 0;
    size_t warnings_used_ = 0;
    size_t warnings_size_ = 0;
    void release_before_load(const char *what);
    void release_run(const char *what, int kind, void (Control::*prepare)());
    void cycle();
};

extern Control *control;

// Option bits of the first and second option words.
enum : unsigned {
    OPT_CORE = 0x2,
    OPT_WARNINGS = 0x4,
    OPT_VIRTUAL_EXCLUDE = 0x8,
    OPT_INCREMENTAL = 0x10,
    OPT_GCC_INLINE_NEW = 0x800,
    OPT_LAZY = 0x4000,
    OPT_STRESS_UIF = 0x10000,
    OPT_CONSTRUCTOR_LOADING = 0x40000,
    OPT_ATTACH = 0x80000,
    OPT_ENFORCE_LAZY = 0x100000,
    OPT_OTHER_REFERENCING = 0x400000,
    OPT_THIS_AUTO_CHECK = 0x800000,
    OPT_AUTO_GENERALISE = 0x1000000,
    OPT_NO_BUSY_REFORMAT = 0x2000000,
    OPT_NO_REFORMATTING_MSGS = 0x4000000,
    OPT_GEODESIC = 0x8000000,
    OPT_MESSAGE_LOG = 0x10000000,
    OPT_LAST100 = 0x20000000,
    OPT_SOURCE_PATH_PRIORITY = 0x40000000,
    SET_MAINTAIN_FIRST_VALID_REF = 0x1,
    SET_READING_OPTIONS = 0x2,
    SET_LETTER_D = 0x4000,
    SET_LETTER_C = 0x8000,
    SET_LETTER_M = 0x10000,
    SET_LETTER_V = 0x20000,
    SET_DIAGNOSTIC = 0x40000,
};
