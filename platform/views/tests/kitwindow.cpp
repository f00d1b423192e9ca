// One application view of the kit in a program of its own, for tests that
// drive a real process: it opens the display, reads its options the way
// the navigator's start-up does, shows the view, tells its X window on
// standard output and runs the loop until it is stopped.
//   -Xevents                 trace every X event on standard error
//   -bitmap-icon FILE        the view's icon from an X bitmap file
//   -named-icon NAME R,G,B   the view's icon from a name and a colour
//   -icon-name TEXT          the icon's name
#include "views/vdraw.h"
#include "views/vnotifier.h"
#include "views/vrsc.h"
#include "views/vwindow.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    if (!notifier.openDisplay(&argc, argv, "KitWindow")) {
        fprintf(stderr, "KitWindow cannot open display\n");
        return 1;
    }
    std::unique_ptr<VIcon> icon;
    VBitMap picture;
    const char *iconName = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-Xevents")) {
            notifier.traceEvents(true);
        } else if (!strcmp(argv[i], "-bitmap-icon") && i + 1 < argc) {
            if (!picture.load(argv[++i], VColor(0, 0, 0), VColor(255, 255, 255))) {
                fprintf(stderr, "KitWindow: %s is not an X bitmap file\n", argv[i]);
                return 2;
            }
            icon = std::make_unique<VIcon>(&picture);
        } else if (!strcmp(argv[i], "-named-icon") && i + 2 < argc) {
            const char *name = argv[++i];
            int r = 0, g = 0, b = 0;
            sscanf(argv[++i], "%d,%d,%d", &r, &g, &b);
            icon = std::make_unique<VIcon>(name, VColor(r, g, b));
            printf("icon file \"%s\"\n", icon->file());
        } else if (!strcmp(argv[i], "-icon-name") && i + 1 < argc) {
            iconName = argv[++i];
        }
    }
    VAppView view(VFrame(20, 20, 240, 160), StyleCaption);
    view.setTitle("kit window");
    if (icon) {
        view.setAppIcon(*icon, iconName);
        icon.reset();   // the view keeps its own copy of the picture
    }
    view.show(1);
    XSync(notifier.display(), False);
    printf("window 0x%lx\n", (unsigned long)XtWindow(view.outer()));
    fflush(stdout);
    notifier.start();
    return 0;
}
