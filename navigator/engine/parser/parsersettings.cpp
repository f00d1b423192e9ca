// The parser-settings requests: where includes are searched, the project
// macros, the parse options, which extensions are source files and which
// of them hold C, and the files the load leaves out. Each stores what it
// is given and answers at once; the load reads the settings when it runs
// the parse.
#include "parsersettings.h"

#include "control.h"
#include "engine.h"
#include "replytable.h"
#include "sparse.h"

#include "ids.h"
#include "progdb.h"
#include "symparser.h"

#include "navbase/enginefiles.h"
#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/pathlist.h"
#include "navbase/strlist.h"
#include "navbase/strutil.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kIncludePathsSet = reply_number("ks_include_paths_set");
constexpr int kMacrosSet = reply_number("ks_macros_set");
constexpr int kParsingSet = reply_number("ks_parsing_set");
constexpr int kSourceXtnSet = reply_number("ks_source_xtn_set");
constexpr int kClinkageXtnSet = reply_number("ks_clinkage_xtn_set");
constexpr int kIncludeXtnSet = reply_number("ks_include_xtn_set");
constexpr int kIgnoredFilesSet = reply_number("ks_ignored_files_set");

// The parser's progress texts go to the navigator as information, exactly
// as formatted (a "%" in a path is not read again). Each information is a
// round trip: the engine waits for the navigator's release. A project of
// 550 files gives about 1,100 texts (a file's " parsing" and its "failed to
// open" list), which cost a load of half a second a fifth of its time on a
// busy machine, while the console scrolls faster than anyone reads. So,
// unless parse messages were asked for, a text that comes within
// kProgressPause of the last one sent waits, and the waiting texts go
// together, one line each and in order, with the next text sent; the load
// sends what still waits when the parse ends. No text is lost and the
// console moves at each file begun after a pause.
constexpr auto kProgressPause = std::chrono::milliseconds(100);
// Waiting texts beyond this many bytes go at once (a reply holds 100,000).
constexpr size_t kProgressBatch = 16384;

std::string waiting_progress;
std::chrono::steady_clock::time_point last_progress_sent;
bool progress_sent = false;

void send_progress(const std::string &text)
{
    static GString format("%1#s");
    last_progress_sent = std::chrono::steady_clock::now();
    progress_sent = true;
    control->info(&format, text.c_str());
}

void info_to_navigator(const char *text)
{
    if (!control)
        return;
    if (*control->settings & (SET_LETTER_V | SET_LETTER_D)) {
        flush_parse_progress();
        send_progress(text);
        return;
    }
    if (!waiting_progress.empty())
        waiting_progress += '\n';
    waiting_progress += text;
    if (!progress_sent || waiting_progress.size() >= kProgressBatch ||
        std::chrono::steady_clock::now() - last_progress_sent >= kProgressPause)
        flush_parse_progress();
}
// The top file being read, kept in the run directory's reading file: a
// text naming it may still wait when the engine dies, and the navigator
// would then leave out the file before it. One descriptor for the
// engine's life, a write at the file's start for each top file.
void note_top_file(const char *path)
{
    static int fd = -2;
    if (fd == -2) {
        fd = -1;
        if (RunDirectory[0]) {
            std::string name = std::string(RunDirectory) + "/" + navbase::kEngineReadingFile;
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                report_fault("parsersettings", __LINE__, "cannot open %s (%s)", name.c_str(), strerror(errno));
        }
    }
    if (fd < 0)
        return;
    std::string line = std::string(path) + "\n";
    if (pwrite(fd, line.data(), line.size(), 0) != ssize_t(line.size()))
        report_fault("parsersettings", __LINE__, "cannot note %s as read (%s)", path, strerror(errno));
}

// Installed before any load can run.
[[maybe_unused]] const bool kSinkInstalled =
    (SymParser::info_sink = info_to_navigator, SymParser::reading_sink = note_top_file, true);

// The items of a ";"-ended text: the text after the last ";" is no item.
std::vector<std::string> ended_items(const char *text)
{
    std::vector<std::string> items;
    const char *p = text;
    while (const char *semi = strchr(p, ';')) {
        items.emplace_back(p, semi);
        p = semi + 1;
    }
    return items;
}

}  // namespace

void flush_parse_progress()
{
    if (waiting_progress.empty() || !control)
        return;
    std::string text;
    text.swap(waiting_progress);
    send_progress(text);
}

StrList *extension_list(const char *payload)
{
    auto *list = new StrList;
    for (const std::string &item : ended_items(payload)) {
        size_t skip = item.find_first_not_of(".*");
        list->add(skip == std::string::npos ? "" : item.c_str() + skip);
    }
    return list;
}

void parser_requests::set_include_paths()
{
    const char *payload = xdp->request;
    StrList *paths;
    if (payload[0] == '@') {
        FILE *f = fopen(payload + 1, "r");
        if (!f) {
            // The source path stays as it was.
            control->error(gstable_safe_seek(MM_TransmissionError));
            return;
        }
        paths = new StrList(f, ';');
        fclose(f);
    } else {
        std::string copy = payload;
        paths = new StrList(copy.data(), ';');
    }
    set_vizo_source_path_from_list(paths);
    delete paths;
    xdp->code = kIncludePathsSet;
}

void parser_requests::set_macros()
{
    auto *list = new StrList;
    std::string copy = xdp->request;
    if (!copy.empty()) {
        Sparse sp(copy.data());
        sp.tokens(";", Token{XLISTT, list});
    }
    if (exeinfos)
        exeinfos->set_macros(list);
    else
        delete list;
    xdp->code = kMacrosSet;
}

void parser_requests::set_parsing()
{
    // Fields are tested by their first character; a bit once set stays.
    std::vector<std::string> f = ended_items(xdp->request);
    const char *rest = strrchr(xdp->request, ';');
    if (rest && rest[1])
        f.emplace_back(rest + 1);   // a last field without its ";" still counts
    else if (!rest && xdp->request[0])
        f.emplace_back(xdp->request);
    auto first = [&](size_t i) { return i < f.size() && !f[i].empty() ? f[i][0] : '\0'; };
    if (first(0) == '1')
        *control->settings |= SET_CALL_REFERENCES;
    // The builder made at the load takes the setting as it then stands.
    SymParser::call_references = (*control->settings & SET_CALL_REFERENCES) ? 1 : 0;
    if (first(1) == '1')
        *control->settings |= SET_LETTER_V;
    else if (first(1) == '2')
        *control->settings |= SET_LETTER_D;
    if (first(2) == '1') {
        *control->settings |= SET_LETTER_C;
        if (f.size() > 3) {
            // Megabytes, bounded so the byte count stays an int.
            unsigned long mb = strtoul(f[3].c_str(), nullptr, 10);
            global_parse_cache_size = mb >= unsigned(INT_MAX) / 1048576u ? INT_MAX : int(mb * 1048576u);
        }
        if (first(4) == '1')
            *control->settings |= SET_LETTER_M;
    }
    xdp->code = kParsingSet;
}

void parser_requests::set_source_xtn()
{
    delete control->source_extensions;
    control->source_extensions = extension_list(xdp->request);
    xdp->code = kSourceXtnSet;
}

void parser_requests::set_clinkage_xtn()
{
    delete control->clinkage_extensions;
    control->clinkage_extensions = extension_list(xdp->request);
    xdp->code = kClinkageXtnSet;
}

void parser_requests::set_include_xtn() { xdp->code = kIncludeXtnSet; }

// The top files the next load leaves out, each ended by ";" (see
// SymParser::left_out); a later request replaces the list.
void parser_requests::set_ignored_files()
{
    std::vector<std::string> files = ended_items(xdp->request);
    SymParser::left_out = std::set<std::string>(files.begin(), files.end());
    SymParser::left_out.erase("");
    xdp->code = kIgnoredFilesSet;
}

// The program's main function as the navigator names it, kept with the
// source set the load read.
void parser_requests::set_main_func()
{
    char copy[256];
    sstrncpy(copy, xdp->request, sizeof copy);
    unsigned long id = 0;
    Sparse sp(xdp->request);
    sp.tokens(";", Token{XPT, &id});
    // Only a live function's id is kept: an id of another kind, or one
    // whose record is gone, is treated as no id at all.
    if (id && recordids::find(id, RecordKind::Function)) {
        if (exeinfo)
            exeinfo->main_function = id;
    } else {
        report_fault("control", __LINE__, "Unable to translate %s", copy);
        strcpy(xdp->payload, "0");
    }
    xdp->code = R_MAIN_FUNC_SET;
}
