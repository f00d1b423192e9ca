// The program's start after the toolkit: directories, profile, the four
// passes over the command line, the splash box, the checks of the working
// directory, the main window, the executable named on the command line;
// and the final exit.
#include "navmain/mainview.h"
#include "navmain/menutables.h"
#include "navmain/ruduvoz.h"
#include "navmain/splash.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navsource/appsel.h>
#include <appstate/version.h>
#include <link/client.h>
#include <link/socket.h>
#include <link/tid.h>
#include <link/vizo.h>
#include <model/apdi.h>
#include <navbase/elfinspect.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/msglog.h>
#include <navbase/profile.h>
#include <navbase/signals.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/pleasewait.h>
#include <views/vdump.h>
#include <views/vnotifier.h>

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

char *XCommandLineParams = nullptr;
const char *CppvApplicationName = "Ruduvoz";
const char *cvAppName = "Ruduvoz";
char *directory_of_exe, *directory_of_res, *directory_of_lang, *directory_of_man, *directory_of_help,
    *directory_of_tut, *directory_of_acro;
char *inifile;
char vizo_title[129];
char *target_server, *cpu_type;
int multiple_msgviews;
int debug_flag;
int VerticalScrollBarWidth;
TopLevel *toplevelwin;

namespace {

char *dup(const std::string &s) { return strdup(s.c_str()); }

std::string working_directory()
{
    char buf[2001];
    return getcwd(buf, sizeof buf) ? buf : ".";
}

// The directory of a found program path, "/" ended; the working directory
// when the path has none.
std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? working_directory() + "/" : path.substr(0, slash + 1);
}

std::string find_on_path(const char *name)
{
    if (access(name, F_OK) == 0)
        return name;
    const char *path = getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos)
            end = p.size();
        std::string dir = p.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

std::string joined;

const char *join(const char *directory, const char *name)
{
    joined = std::string(directory ? directory : "") + (name ? name : "");
    return joined.c_str();
}

}  // namespace

void set_directories_required(char **argv)
{
    const char *arg0 = argv && argv[0] ? argv[0] : "ruduvoz";
    std::string exe = strcmp(arg0, "ruduvoz") == 0 ? directory_of(find_on_path("ruduvoz")) : directory_of(arg0);
    // The parent: the executable's directory less its last part.
    std::string parent;
    if (exe.size() > 1) {
        size_t slash = exe.rfind('/', exe.size() - 2);
        if (slash != std::string::npos)
            parent = exe.substr(0, slash + 1);
    }
    // An installation keeps the run-time files under host/resource; a
    // program run from its build tree finds them beside its own folder.
    const char *base = getenv("ZORVAN_BASE");
    std::string res = base ? std::string(base) + "/host/resource/" : parent + "resource/";
    directory_of_exe = dup(exe);
    directory_of_res = dup(res);
    directory_of_lang = dup(res + "lang/");
    directory_of_man = dup(res + "help/manual/");
    directory_of_help = dup(res + "help/");
    directory_of_tut = dup(res + "help/tutorial/");
    directory_of_acro = dup(parent + "AcroRead/bin/");
}

const char *fullpath_for_file(const char *directory, const char *name) { return join(directory, name); }
const char *fullpath_for_lang(const char *name) { return join(directory_of_lang, name); }
const char *fullpath_for_man(const char *name) { return join(directory_of_man, name); }
const char *fullpath_for_help(const char *name) { return join(directory_of_help, name); }
const char *fullpath_for_tut(const char *name) { return join(directory_of_tut, name); }
const char *fullpath_for_acro(const char *name) { return join(directory_of_acro, name); }
const char *fullpath_for_exe(const char *name) { return join(directory_of_exe, name); }

char *vizo_version()
{
    char *text = new char[1024];
    FILE *f = fopen(fullpath_for_exe("ruduvoz.ver"), "r");
    if (!f) {
        strcpy(text, "Version X.X");
        return text;
    }
    // Room is left for the platform name the About box adds.
    const size_t room = 1023 - strlen("Solaris 2.X");
    size_t n = 0;
    int c;
    while (n < room && (c = fgetc(f)) != EOF)
        text[n++] = char(c);
    fclose(f);
    if (n && text[n - 1] == '\n')
        n--;
    text[n] = 0;
    return text;
}

CommandLineLoad executable_on_command_line(int argc, char **argv, bool (*isCore)(const char *, const char *))
{
    CommandLineLoad load;
    int i = 1;
    while (i < argc && argv[i][0] == '-')
        i += strcmp(argv[i], "-intro_wait") == 0 || strcmp(argv[i], "-project") == 0 ? 2
             : strcmp(argv[i], "-tgt") == 0                                            ? 3
                                                                                       : 1;
    if (i >= argc)
        return load;
    load.any = true;
    load.executable = argv[i];
    if (i == argc - 1)
        return load;
    load.hasArgs = true;
    bool haveCore = false;
    for (int j = i + 1; j < argc; ++j) {
        if (strcmp(argv[j], "-core") == 0 && j + 1 < argc) {
            if (!haveCore)
                load.core = argv[j + 1];
            haveCore = true;
            ++j;
            continue;
        }
        if (!haveCore && j == argc - 1 && isCore && isCore(argv[i], argv[j])) {
            load.core = argv[j];
            haveCore = true;
            continue;
        }
        load.args += argv[j];
        if (j != argc - 1)
            load.args += " ";
    }
    return load;
}

std::string project_on_command_line(int argc, char **argv)
{
    std::string file;
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], "-project") == 0)
            file = argv[++i];
    return file;
}

bool target_on_command_line(int argc, char **argv, std::string &server, std::string &cpu)
{
    bool found = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-tgt") != 0)
            continue;
        bool ok = i + 2 < argc && argv[i + 1][0] != '-' && argv[i + 2][0] != '-';
        if (ok) {
            server = argv[i + 1];
            cpu = argv[i + 2];
            found = true;
        } else {
            server.clear();
            cpu.clear();
            found = false;
        }
        // Values examined are not examined again.
        i += i + 2 < argc ? 2 : argc - 1 - i;
    }
    return found;
}

std::string compose_title(const char *profile_title, bool with_target)
{
    std::string t = std::string(profile_title ? profile_title : "").substr(0, 127);
    if (!with_target)
        return t;
    const std::string suffix = "for Celvane";
    if (t.size() + 1 + suffix.size() > 128)
        t.resize(128 - 1 - suffix.size());
    return t + " " + suffix;
}

namespace {

bool core_test(const char *exe, const char *candidate) { return isacore(exe, candidate, 0) != 0; }

void message_box(const GString *title, const GString *text)
{
    char *t = title ? title->chstr() : nullptr;
    char *m = text ? text->chstr() : nullptr;
    PleaseWait::step_aside();
    ok_message_callback(t ? t : "", m ? m : "");
    delete[] t;
    delete[] m;
}

void console_message(const GString *text)
{
    char *m = text ? text->chstr() : nullptr;
    console_message_callback(m ? m : "");
    delete[] m;
}

// The signals recorded by the handlers are acted on from the loop.
void signal_input(XtPointer, int *, XtInputId *)
{
    if (signal_handler)
        signal_handler->dispatch();
}

// The application database's yes/no question: title and question text.
int yes_no_standard(void *data, va_list args)
{
    const char *title = va_arg(args, const char *);
    const char *question = va_arg(args, const char *);
    return yes_no_message_callback(data, title, question);
}

// A widget dump on request, for looking into a running program (its tests
// use it): every line written into the pipe RUDUVOZ_WIDGET_DUMP names gets
// the dump of every window into that path with ".out" added (the line
// "lists" asks for every line of every list, not only of short ones). With
// RUDUVOZ_WIDGET_DUMP_FOLLOW set, a dump is kept current as well, in that
// path with ".live" added: written again whenever it changed, so that a
// watcher of the file learns of every change of the windows.
std::string dump_pipe, dump_written, dump_asked;
const unsigned long kFollowInterval = 50;   // ms between comparisons

// Each dump is renamed into place whole.
bool write_dump(const std::string &text, const char *ending)
{
    std::string tmp = dump_pipe + ".tmp", out = dump_pipe + ending;
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return rename(tmp.c_str(), out.c_str()) == 0;
}

void dump_request(XtPointer, int *fd, XtInputId *)
{
    char buf[256];
    ssize_t n = read(*fd, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') {
            write_dump(views::dumpAll(dump_asked == "lists"), ".out");
            dump_asked.clear();
        } else if (dump_asked.size() < 16) {
            dump_asked += buf[i];
        }
    }
}

// The live dump is compared on the ticks of a timer descriptor, an input
// source of the loop: a toolkit timer here stopped for good now and then
// (under mwm, after a tool tip had shown), while the inputs went on.
void follow_dump(XtPointer, int *fd, XtInputId *)
{
    uint64_t ticks = 0;
    if (read(*fd, &ticks, sizeof ticks) != sizeof ticks)
        return;
    std::string text = views::dumpAll();
    if (text != dump_written && write_dump(text, ".live"))
        dump_written = std::move(text);
}

void open_dump_pipe()
{
    const char *path = getenv("RUDUVOZ_WIDGET_DUMP");
    if (!path || !*path)
        return;
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != getuid())
        return;
    dump_pipe = path;
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);   // a writer of our own: no end of file
    if (fd >= 0)
        XtAppAddInput(notifier.appContext(), fd, XtPointer(XtInputReadMask), dump_request, nullptr);
    const char *follow = getenv("RUDUVOZ_WIDGET_DUMP_FOLLOW");
    if (!follow || !*follow)
        return;
    int ticks = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec every{};
    every.it_interval.tv_nsec = long(kFollowInterval) * 1000000;
    every.it_value.tv_nsec = 1;   // the first comparison at once
    if (ticks >= 0 && timerfd_settime(ticks, 0, &every, nullptr) == 0)
        XtAppAddInput(notifier.appContext(), ticks, XtPointer(XtInputReadMask), follow_dump, nullptr);
}

// What the kit's call-backs need of the main window and the busy cursor.
void connect_kit_hooks()
{
    NavkitHooks &h = navkit_hooks();
    h.mainWindowExists = [] { return mainview != nullptr; };
    h.writeToConsole = [](const char *text) {
        if (mainview)
            mainview->write_to_console_window(text);
    };
    h.forceUnload = [] {
        if (mainview)
            mainview->force_unload();
    };
    h.mainExit = [] {
        if (mainview)
            mainview->exit_now();
    };
    h.busyCount = [] { return eggtimer.count(); };
    h.resetBusy = [] { eggtimer.reset(); };
    h.resetLastTipButton = reset_LastLStatBtn;
}

// What the load selections ask of the main window.
void connect_load_selections()
{
    LoadSelectionHooks &h = load_selection_hooks();
    h.select_loadexe = [](const char *what) {
        if (mainview && what)
            mainview->select_loadexe(what);
    };
    // The views show the selecting cursor while a selection is open.
    h.setCursor = [](int shape) {
        if (displaymgr)
            displaymgr->set_cursor(shape, 1);
    };
    h.resetCursor = [] {
        if (displaymgr)
            displaymgr->set_cursor(0, 0);
    };
    h.toplevel = toplevelwin;
    h.target_server = target_server ? target_server : "";
}

bool arg_is(const char *a, const char *option) { return strcmp(a, option) == 0; }

void warn(const char *key, const char *argument)
{
    if (!error_handler)
        return;
    GString *format = GStringTables::GetGString(2, key);
    if (format)
        error_handler->warning_dialog(format, argument);
}

}  // namespace

int apimain(int argc, char **argv)
{
    set_directories_required(argv);
    const char *home = getenv("HOME");
    inifile = dup(home ? std::string(home) + "/.ruduvozrc" : std::string(".ruduvozrc"));
    char *version = vizo_version();
    CreateProfile(inifile, version);
    delete[] version;
    kit_set_profile(inifile);
    AppInfo::set_user_profile(inifile);

    // Pass 1: the target server and the engine link's message log.
    std::string server, cpu;
    if (target_on_command_line(argc, argv, server, cpu)) {
        target_server = dup(server);
        cpu_type = dup(cpu);
    }
    int logmsg = 0;
    for (int i = 1; i < argc; ++i) {
        if (arg_is(argv[i], "-tgt")) {
            i += 2;
            continue;
        }
        if (arg_is(argv[i], "-logmsg"))
            logmsg = 1;
        else if (arg_is(argv[i], "-nologmsg"))
            logmsg = 0;
    }

    int delay = GetQRKPrivateProfileInt("Delay", "value", 0, inifile);
    int on_halt = GetQRKPrivateProfileInt("Delay", "on_halt", 2000, inifile);
    char title[129];
    GetQRKPrivateProfileString("Vizo", "title", "Ruduvoz", title, 128, inifile);
    snprintf(vizo_title, sizeof vizo_title, "%s", compose_title(title, target_server != nullptr).c_str());
    const char *locale = setlocale(LC_ALL, nullptr);
    if (!locale || !strcmp(locale, "C") || !strcmp(locale, "POSIX"))
        locale = "en";
    char language[32];
    GetQRKPrivateProfileString("Locale", "language", locale, language, 31, inifile);
    int language_differs = strncmp(language, locale, 2) != 0;
    int maximum = get_max_socket_buffer_size();
    CommunicationBufferSize = GetQRKPrivateProfileInt("CommunicationBuffer", "Size", maximum, inifile);
    if (CommunicationBufferSize > maximum)
        CommunicationBufferSize = maximum;
    VizoInterface::setCommunicationBufferSize(CommunicationBufferSize);
    use_longids = GetQRKPrivateProfileInt("Vizo", "longids", 0, inifile);
    multiple_msgviews = GetQRKPrivateProfileInt("MsgView", "multiple", 0, inifile);
    int catches[5];
    const char *groups[5] = {"user", "crashes", "deadpipe", "interrupt", "termination"};
    for (int i = 0; i < 5; ++i)
        catches[i] = GetQRKPrivateProfileInt("CatchSignal", groups[i], 1, inifile);

    // QRK_LOGGING set (to anything): a ring of the last 100 messages, written
    // out when the program fails.
    if (getenv("QRK_LOGGING"))
        last_msgs = new MsgLog_if(100);

    // Pass 2: the first of -mono and -color.
    for (int i = 1; i < argc; ++i) {
        if (arg_is(argv[i], "-mono") || arg_is(argv[i], "-color")) {
            notifier.pretendMonochrome(arg_is(argv[i], "-mono") ? 1 : 0);
            break;
        }
    }

    ApplicationDatabase::RegisterWithApi();
    Api = new API(vizo_title, language, language_differs, directory_of_res, catches[0], catches[1], catches[2],
                  catches[3], catches[4], exit_callback, on_crash_callback);
    navkit_install();
    connect_kit_hooks();

    set_motif_resource(99);
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    int x = (sw - 300) / 2, y = (sh - 200) / 2;
    toplevelwin = new TopLevel(x < 0 ? 0 : x, y < 0 ? 0 : y, 300, 200);
    create_global_fonts();

    if (!Api->ApiInitialise(vizo_title, logmsg, delay, on_halt, 0, catches[0], catches[1], catches[2], catches[3],
                            catches[4], exit_callback, message_box, console_message))
        exit(0);
    open_dump_pipe();
    if (signal_handler) {
        XtAppAddInput(notifier.appContext(), signal_handler->dispatch_fd(), XtPointer(XtInputReadMask),
                      signal_input, nullptr);
        // A hang-up with the display gone ends the program at once.
        if (notifier.display())
            signal_handler->set_display_fd(ConnectionNumber(notifier.display()));
    }

    // Pass 3: the splash time.
    int splash = 2000;
    for (int i = 1; i < argc; ++i)
        if (arg_is(argv[i], "-intro_wait") && i + 1 < argc)
            splash = atoi(argv[++i]);
    if (!toplevelwin->show_and_wait(splash))
        exit(0);

    // Files the program makes in the working directory.
    int fd = open(".vizodt", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        unlink(".vizodt");
    } else {
        warn("WRITE_TO_CURRENT_DIR_MSG", vizo_title);
    }
    fd = open(".ruduvozerror", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    else
        warn("CANT_OPEN_ERROR_FILE_MSG", ".ruduvozerror");

    // Pass 4: the event trace and the font report.
    for (int i = 1; i < argc; ++i) {
        if (arg_is(argv[i], "-Xevents"))
            notifier.traceEvents(true);
        else if (arg_is(argv[i], "-font_debug"))
            font_debug = 1;
    }
    debug_flag = argc > 1 && arg_is(argv[1], "test_vizo");
    VerticalScrollBarWidth = 15;

    if (ApplBase) {
        ApplBase->callbacks().RegisterStandard(0, yes_no_standard, nullptr);
        eggtimer.registerCallback();
    }
    view_icons = new Icons;

    connect_load_selections();
    set_motif_resource(0);
    // A menu file that names another handler than the window's table holds
    // at its place runs the wrong command: said once in the fault log now,
    // after the log was emptied above.
    check_menu_handler_names();
    mainview = new MainView(toplevelwin);
    mainview->just_created();
    toplevelwin->unmap();
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->vizo()->get_client()->set_toplevel(mainview->outer(), notifier.appContext());

    // A project named on the command line is opened as File/Open Project
    // opens one, without its window, and shows its class list once read.
    std::string project = project_on_command_line(argc, argv);
    if (!debug_flag && !project.empty()) {
        mainview->open_project_at_start(project.c_str());
    } else if (!debug_flag && argc > 1) {
        CommandLineLoad load = executable_on_command_line(argc, argv, core_test);
        if (load.any)
            mainview->load_executable(load.executable.c_str(), load.hasArgs ? load.args.c_str() : nullptr,
                                      load.core.empty() ? nullptr : load.core.c_str());
    }
    mainview->getviews();
    notifier.start();
    return 1;
}

void DoExit()
{
    delete_global_fonts();
    if (ApplBase)
        ApplBase->callbacks().UnregisterStandard(0, yes_no_standard, nullptr);
    eggtimer.unregisterCallback();
    delete view_icons;
    view_icons = nullptr;
    delete Api;
    Api = nullptr;
    // What the windows wrote of themselves as they went reaches the file.
    kit_flush_profile();
    fflush(nullptr);
    exit(0);
}
