// The standalone command front end: requests typed at a prompt or read
// from a test file instead of the navigator's sockets. The engine makes no
// use of it unless the controller's front-end bits are set, which nothing
// does; it is kept as a self-contained class.
#pragma once

#include <cstdio>
#include <string>

class LUtable;
struct Xdata;

// Names and values taken from the last message by "#store".
class XdataStore {
public:
    XdataStore(const char *payload, int code);
    ~XdataStore();
    const char *lookup(const char *name) const;
    void print() const;
    int count() const;

private:
    LUtable *table_;
    std::string copies_[16];
};

// Rewrites a test line: "" and "cr" become "run"; "!name" is replaced by the
// stored value (followed by "," when the name ended with one).
class MonCommand {
public:
    explicit MonCommand(XdataStore **store) : store_(store) {}
    void process(const char *line, char *output, size_t size) const;

private:
    XdataStore **store_;
};

// Runs a line that began with "#": "store" and "print".
class MetaCommand {
public:
    explicit MetaCommand(XdataStore **store) : store_(store) {}
    void process(const char *command, Xdata *x) const;

private:
    XdataStore **store_;
};

// Splits a line at its first ","; the rest is the request payload, the part
// before it the request name. Answers the request number (0 when unknown).
int xdata_set_test_input(Xdata *x, const char *line, bool interactive);

class CLif {
public:
    CLif();
    ~CLif();
    void initialise(int argc, char **argv);
    // Reads the arguments; answers -1 to go on, or the exit status.
    int parse_arguments();
    void parse();
    int open_test_file(const char *name = "test.inp");
    void get_input(Xdata *x, FILE *in = stdin);
    void process_input(Xdata *x);
    void recording_on(const char *file = "record.inp");
    void recording_off();
    void record(const char *line);
    void logging_on(const char *file = "monitor.msg");
    void logging_off();
    void log(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void print() const;

    char input_line[2048] = "";
    char stripped_line[2048] = "";
    int test_flag = 0;
    int recording_flag = 0;
    FILE *recording_file = nullptr;
    int logging_flag = 0;
    FILE *logging_file = nullptr;
    std::string test_file_name;
    FILE *test_file = nullptr;
    int argc = 0;
    char **argv = nullptr;
    char exe_file[2048] = "";
    char params[2048] = "";
    XdataStore *store = nullptr;
    MetaCommand meta{&store};
    MonCommand mon{&store};
    int process_id = 0;
    std::string filter_file, output_file = "vizolog.log", stats_file, entry_point, a_value;
    bool interactive = true;
};

extern CLif *clif;
void clif_print();
void clif_get_user_input();
void clif_log_message();
void clif_log_incoming_message();
