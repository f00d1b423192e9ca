// The navigator program ruduvoz: the toolkit is made ready, then start-up
// runs. "-version" is answered before any display is opened, so it also
// works where no X server is reachable.
#include "navmain/ruduvoz.h"

#include <appdb/version.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-version") == 0) {
            fputs(vizo_version_string(), stderr);
            return 0;
        }

    // "-display" and "-name" stay for the toolkit, which reads them too.
    static std::string display_params, name;
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-display") == 0)
            display_params = std::string("-display ") + argv[i + 1];
        else if (strcmp(argv[i], "-name") == 0)
            name = argv[i + 1];
    }
    if (!display_params.empty())
        XCommandLineParams = display_params.data();
    if (!name.empty())
        CppvApplicationName = cvAppName = name.c_str();

    setlocale(LC_ALL, "");
    const char *locale = setlocale(LC_ALL, nullptr);
    bool japanese = locale && strncmp(locale, "ja", 2) == 0;
    static std::string background = std::string(cvAppName) + "*background: gray";
    static std::string foreground = std::string(cvAppName) + "*foreground: black";
    static std::string fonts =
        japanese ? std::string(cvAppName) +
                       "*fontList: -*-*-*-r-normal--*-*-*-*-*-*-jisx0201.1976-*,"
                       "-*-*-*-r-normal--*-*-*-*-*-*-jisx0208.1983-*,-*-*-*-r-normal--*-*-*-*-*-*-iso8859-*"
                 : std::string(cvAppName) + "*fontList: 6x13bold";
    static String fallbacks[] = {background.data(), foreground.data(), fonts.data(), nullptr};
    XtAppSetFallbackResources(notifier.appContext(), fallbacks);
    if (!notifier.openDisplay(&argc, argv, cvAppName)) {
        fprintf(stderr, "%s cannot open display\n", cvAppName);
        return 1;
    }
    return apimain(argc, argv);
}
