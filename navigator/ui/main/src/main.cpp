// The navigator program ruduvoz: the toolkit is made ready, then start-up
// runs. "-version" and the usage ("-h", "-help", "--help") are answered
// before any display is opened, so they also work where no X server is
// reachable.
#include "navmain/ruduvoz.h"

#include <appstate/version.h>
#include <dornout.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char kUsage[] =
    "usage: ruduvoz [options] [executable [arguments...] [-core file]]\n"
    "  the C++ source navigator; File/New Project... opens a source tree\n"
    "  -display host:0     the X display (and the other X toolkit options)\n"
    "  -name name          the application's name (default Ruduvoz)\n"
    "  -version            the version text on standard error\n"
    "  -intro_wait ms      how long the splash box stays (default 2000)\n"
    "  -project file.PRJ   open the project at start and show its class list\n"
    "  -tgt server cpu     work through a target server\n"
    "  -logmsg, -nologmsg  the engine link's message log (vz<pid>.msg) on or off\n"
    "  -mono, -color       treat the screen as monochrome or colour\n"
    "  -Xevents            one line per X event on standard error\n"
    "  -font_debug         trace the font operations\n"
    "  test_vizo           (first) load nothing from the command line\n"
    "  an executable named is loaded on the engine for executables\n";
}  // namespace

// Runs in a fixed order: usage and version first, then the "-name" and "-display" values, the
// locale, the fallback resources built from both, the display, and at last apimain, whose result
// is the exit status.
int main(int argc, char **argv)
{
    // The usage is looked for only as the first argument, so a "-h" further on can belong to the
    // executable named before it.
    if (argc >= 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"))) {
        fputs(kUsage, stdout);
        // Asked for, the usage is the run's whole work: lost, it failed.
        return dornOutCheck(nullptr, 0);
    }
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-version") == 0) {
            fputs(vizo_version_string(), stderr);
            return 0;
        }

    // "-display" and "-name" stay for the toolkit, which reads them too.
    static std::string display_params, name;
    // Stopping one short of the end keeps argv[i + 1] an actual argument, so a "-display" or
    // "-name" that comes last is passed over here. Given twice, the later value replaces the
    // earlier one.
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-display") == 0)
            display_params = std::string("-display ") + argv[i + 1];
        else if (strcmp(argv[i], "-name") == 0)
            name = argv[i + 1];
    }
    // The global points into the static string, which must therefore stay unchanged from here on;
    // load_executable passes it to StartMonitor when the engine is started.
    if (!display_params.empty())
        XCommandLineParams = display_params.data();
    // Done before the resource strings are built, because cvAppName is their prefix: with "-name
    // Foo" the first one reads "Foo*background: gray".
    if (!name.empty())
        CppvApplicationName = cvAppName = name.c_str();

    // Takes the locale from the environment. Without this call the process would stay in the "C"
    // locale and the test for Japanese below could never succeed.
    setlocale(LC_ALL, "");
    const char *locale = setlocale(LC_ALL, nullptr);
    // "ja_JP.UTF-8" passes and "en_US.UTF-8" does not; the result only picks the font list.
    bool japanese = locale && strncmp(locale, "ja", 2) == 0;
    static std::string background = std::string(cvAppName) + "*background: gray";
    static std::string foreground = std::string(cvAppName) + "*foreground: black";
    static std::string fonts =
        japanese ? std::string(cvAppName) +
                       "*fontList: -*-*-*-r-normal--*-*-*-*-*-*-jisx0201.1976-*,"
                       "-*-*-*-r-normal--*-*-*-*-*-*-jisx0208.1983-*,-*-*-*-r-normal--*-*-*-*-*-*-iso8859-*"
                 : std::string(cvAppName) + "*fontList: 6x13bold";
    // Xt expects a list ended by a null pointer. The array and the strings it points into are
    // static, so they stay valid after the call that registers them.
    static String fallbacks[] = {background.data(), foreground.data(), fonts.data(), nullptr};
    // Has to come before the display is opened, since that is when Xt looks at the fallbacks, and
    // it uses them only if it finds no application defaults file.
    XtAppSetFallbackResources(notifier.appContext(), fallbacks);
    if (!notifier.openDisplay(&argc, argv, cvAppName)) {
        fprintf(stderr, "%s cannot open display\n", cvAppName);
        return 1;
    }
    return apimain(argc, argv);
}
