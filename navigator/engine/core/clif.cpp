/*
 * Turns typed or test-file lines into engine requests held in an Xdata, and keeps optional
 * recordings and logs of the traffic. A line is read, trimmed and then split by its first
 * character: "#" lines act on the value store, while other lines have stored values substituted
 * and are then translated to a request number and payload. The store belongs to CLif, and both
 * command helpers reach it through the address of the same pointer, so a replacement made by one
 * is seen at once by the other. Argument parsing is separate and fills in the executable, its
 * parameters and the option values.
 */
#include "clif.h"

#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/lfile.h"
#include "navbase/strutil.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

CLif *clif = nullptr;

namespace {
// The order is the format: the first field of the payload gets the first name, and so on. The list
// may not outgrow copies_, which has 16 slots for these 14 names.
const char *kStore128[] = {"SourceClass", "Sinstance", "SourceLevel", "SId", "RealSname", "ClassName", "Dinstance",
                           "DestLevel", "DId", "RealDname", "Message", "Plist", "MsgId", "FuncId"};
const char *kStore4000[] = {"ExpandData", "EId"};
}  // namespace

// Splits the payload at semicolons and pairs the fields with names by position. A code other than
// the two handled leaves an empty but usable store.
XdataStore::XdataStore(const char *payload, int code) : table_(new LUtable())
{
    const char **names = nullptr;
    size_t count = 0;
    if (code == R_PASS_THROUGH) {
        names = kStore128;
        count = sizeof kStore128 / sizeof *kStore128;
    } else if (code == 4000) {
        names = kStore4000;
        count = sizeof kStore4000 / sizeof *kStore4000;
    } else {
        printf("\nInvalid store attempt on message type %d", code);
        return;
    }
    std::string text = payload ? payload : "";
    size_t pos = 0;
    for (size_t i = 0; i < count && pos <= text.size(); i++) {
        // A field counts only when a semicolon closes it: "a;b;c" stores "a" and "b" and drops
        // "c". A payload with fewer fields than names leaves the later names unset.
        size_t semi = text.find(';', pos);
        if (semi == std::string::npos)
            break;
        copies_[i] = text.substr(pos, semi - pos);
        // The text handed to the table lives in copies_, which is not changed afterwards, so the
        // pointer stays valid as long as this object.
        table_->add(names[i], copies_[i].c_str());
        pos = semi + 1;
    }
}

XdataStore::~XdataStore() { delete table_; }
const char *XdataStore::lookup(const char *name) const { return table_->lookup(name); }
int XdataStore::count() const { return table_->count(); }

void XdataStore::print() const
{
    // The store does not remember which list filled it, so both are tried and absent names are
    // skipped.
    for (const char *n : kStore128)
        if (const char *v = lookup(n))
            lprint("\n%s = %s", n, v);
    for (const char *n : kStore4000)
        if (const char *v = lookup(n))
            lprint("\n%s = %s", n, v);
}

void MonCommand::process(const char *line, char *output, size_t size) const
{
    std::string in = line ? line : "";
    std::string out;
    if (in.empty() || in == "cr") {
        sstrncpy(output, "run", size);
        return;
    }
    for (size_t i = 0; i < in.size(); i++) {
        // A "!" in the first position is copied as it stands; substitution starts from the second
        // character.
        if (in[i] != '!' || i == 0) {
            out += in[i];
            continue;
        }
        // The name runs to the next comma or the end of the line. With SId stored as 12,
        // "open,!SId,5" becomes "open,12,5"; an unknown name gives "open,,5", so later arguments
        // keep their places.
        size_t end = in.find(',', i + 1);
        std::string name = in.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        const char *v = store_ && *store_ ? (*store_)->lookup(name.c_str()) : nullptr;
        out += v ? v : "";
        if (end == std::string::npos)
            break;
        out += ',';
        i = end;
    }
    sstrncpy(output, out.c_str(), size);
}

void MetaCommand::process(const char *command, Xdata *x) const
{
    if (strcmp(command, "store") == 0) {
        // The old store goes first, and deleting null is harmless on first use. Without a message
        // the code is 0, which gives an empty store.
        delete *store_;
        *store_ = new XdataStore(x ? x->payload : "", x ? x->code : 0);
    } else if (strcmp(command, "print") == 0) {
        if (*store_)
            (*store_)->print();
    }
}

int xdata_set_test_input(Xdata *x, const char *line, bool interactive)
{
    std::string l = line;
    size_t comma = l.find(',');
    std::string name = l.substr(0, comma);
    std::string payload = comma == std::string::npos ? "" : l.substr(comma + 1);
    if (x) {
        // A payload longer than the request area is cut to fit, and request_length leaves out the
        // closing NUL.
        size_t n = std::min(payload.size(), size_t(kRequestArea));
        memcpy(x->request, payload.data(), n);
        x->request[n] = 0;
        x->request_length = unsigned(n);
    }
    int number = 0;
    int count = 0;
    const RequestEntry *t = request_table(&count);
    for (int i = 0; i < count; i++)
        if (name == t[i].name)
            number = t[i].number;
    // Zero means that no table entry matched. It is still written to x->code below, so an earlier
    // request's number does not linger.
    if (!number) {
        if (interactive)
            printf("\nUnable to translate %s", name.c_str());
        else
            report_fault("clif", __LINE__, "Unable to translate %s", name.c_str());
    }
    if (x)
        x->code = number;
    return number;
}

CLif::CLif() {}

CLif::~CLif()
{
    if (test_flag && test_file)
        fclose(test_file);
    if (recording_file)
        fclose(recording_file);
    if (logging_file)
        fclose(logging_file);
    delete store;
}

void CLif::initialise(int c, char **v)
{
    argc = c;
    argv = v;
}

// Options are read from argv[0] on, so the caller must pass the list without the program name.
// Scanning stops at the first argument without a dash, which is the executable.
int CLif::parse_arguments()
{
    bool testBit = control && (*control->options & 0x100);
    if (argc < 1) {
        fprintf(stderr, "No executable specified");
        if (testBit)
            fprintf(stderr, "\nUsage: vizolog [-h -f<filter> -o<outputfile>] executable\n");
        return 1;
    }
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; i++) {
        char letter = argv[i][1];
        // A value must be joined to its letter: "-fabc" gives "abc", while in "-f abc" the word
        // "abc" is taken as the executable. The test keeps a lone "-" from being read past its
        // end.
        std::string value = argv[i][1] ? argv[i] + 2 : "";
        switch (letter) {
        case 'h':
            if (testBit)
                fprintf(stderr, "\nvizolog: logs the calls and returns of a program's functions, shown by a "
                                "filter file (-f), to an output file (-o).\n");
            return 0;
        case 'f':
            if (!value.empty())
                filter_file = value;
            break;
        case 'e':
            if (!value.empty())
                entry_point = value;
            break;
        case 'a':
            if (!value.empty())
                a_value = value;
            break;
        case 'o':
            output_file = value.empty() ? "vizolog.log" : value;
            break;
        case 'p':
            if (!value.empty()) {
                // Base 0 accepts decimal, octal and hexadecimal, so "-p0x10" gives 16.
                process_id = int(strtol(value.c_str(), nullptr, 0));
                if (control)
                    *control->options |= OPT_ATTACH;
            }
            break;
        case 'm':
            stats_file = value.empty() ? "default" : value;
            break;
        default:
            fprintf(stderr, "Unrecognised flag [-%c]", letter);
            return 255;
        }
    }
    if (i >= argc) {
        // Control::error writes its text into xdp, so both pointers are needed here.
        if (control && xdp)
            control->error(gstable_safe_seek(MM_NoExeSpecified));
        return 1;
    }
    sstrncpy(exe_file, argv[i], sizeof exe_file);
    if (process_id && control)
        control->attach_pid = process_id;
    // Each argument gets a space before it, so "a" and "b" become " a b" with a leading space.
    std::string p;
    for (int k = i + 1; k < argc; k++)
        p += std::string(" ") + argv[k];
    sstrncpy(params, p.c_str(), sizeof params);
    return -1;
}

void CLif::parse()
{
    int status = parse_arguments();
    if (status >= 0)
        engine_exit(status);
}

int CLif::open_test_file(const char *name)
{
    FILE *f = fopen(name, "r");
    if (!f)
        return 0;
    // The state changes only after a successful open, because get_input reads test_file unchecked
    // once test_flag is set.
    test_file_name = name;
    test_file = f;
    test_flag = 1;
    return 1;
}

void CLif::get_input(Xdata *x, FILE *in)
{
    input_line[0] = 0;
    if (x) {
        memset(x->name, 0, kNameSize);
        x->request[0] = 0;
    }
    if (test_flag) {
        char line[80];
        // At the end of the file the line is empty, which MonCommand later turns into "run".
        if (!fgets(line, sizeof line, test_file))
            line[0] = 0;
        line[strcspn(line, "\n")] = 0;
        sstrncpy(input_line, line, sizeof input_line);
    } else {
        printf("\ncommand: ");
        fflush(stdout);
        if (!fgets(input_line, sizeof input_line, in))
            input_line[0] = 0;
        input_line[strcspn(input_line, "\n")] = 0;
    }
    process_input(x);
}

void CLif::process_input(Xdata *x)
{
    top_n_tail_whitespace(input_line, stripped_line);
    if (stripped_line[0] == '#') {
        record(stripped_line);
        // This must run before the code becomes Q_META, since "store" uses x->code to choose the
        // field names.
        meta.process(stripped_line + 1, x);
        if (x)
            x->code = Q_META;
        return;
    }
    // The expanded text replaces input_line, so a recording holds the substituted values and not
    // the "!name" form.
    mon.process(stripped_line, input_line, sizeof input_line);
    record(input_line);
    xdata_set_test_input(x, input_line, interactive);
}

void CLif::recording_on(const char *file)
{
    recording_flag = 1;
    recording_file = fopen(file, "a");
    if (!recording_file)
        report_fault("clif", __LINE__, "Unable to open %s", file);
}

void CLif::recording_off()
{
    if (recording_file)
        fclose(recording_file);
    recording_file = nullptr;
    recording_flag = 0;
}

void CLif::record(const char *line)
{
    if (!recording_flag || !recording_file)
        return;
    fprintf(recording_file, "%s\n", *line ? line : "cr");
    fflush(recording_file);
    printf("\n<%s>", line);
}

void CLif::logging_on(const char *file)
{
    // A second call is ignored, so the open log file is not lost; a failed open clears the flag
    // again, so a later call can retry.
    if (logging_flag)
        return;
    logging_flag = 1;
    logging_file = fopen(file, "a");
    if (!logging_file) {
        report_fault("clif", __LINE__, "Unable to open %s", file);
        logging_flag = 0;
    }
}

void CLif::logging_off()
{
    if (logging_file)
        fclose(logging_file);
    logging_file = nullptr;
    logging_flag = 0;
}

void CLif::log(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Without an open log file the text goes to standard output.
    vfprintf(logging_flag && logging_file ? logging_file : stdout, format, ap);
    va_end(ap);
}

void CLif::print() const
{
    printf("\nCLif: test_flag %d test_file %s exefile %s params %s", test_flag, test_file_name.c_str(), exe_file,
           params);
    printf("\nlogging_flagD %x", logging_flag);
    printf("\nrecording_flagD %x", recording_flag);
}

void clif_print()
{
    if (clif)
        clif->print();
}

void clif_get_user_input()
{
    printf("\nbreaking..........");
    if (clif)
        clif->get_input(xdp);
}

void clif_log_message()
{
    if (!clif || !xdp)
        return;
    char t[16];
    time_of_day(t, sizeof t);
    clif->log("%s\t %04d;%s;%s\n", t, xdp->code, xdp->name, xdp->payload);
}

void clif_log_incoming_message()
{
    if (!clif || !xdp)
        return;
    char t[16];
    time_of_day(t, sizeof t);
    clif->log("%s\t %04d;%s\n", t, xdp->code, xdp->request);
}
