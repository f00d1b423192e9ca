// dialog: a window that a named resource set and Tcl file describe.
// "dialog -resource key -toolbar" merges the key's application defaults,
// builds the frame parts the options ask for and sources the key's script.
#include "toolframe.h"

#include <Xm/Form.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" {
#include "dorn.h"
}

namespace {

struct DialogResources {
    String resourceKey;
    Boolean toolBar, menuBar, busyBox;
};
DialogResources res;

XrmOptionDescRec options[] = {
    {(char *)"-resource", (char *)"*resourceKey", XrmoptionSepArg, nullptr},
    {(char *)"-toolbar", (char *)"*toolBar", XrmoptionNoArg, (XPointer) "True"},
    {(char *)"-menubar", (char *)"*menuBar", XrmoptionNoArg, (XPointer) "True"},
    {(char *)"-busybox", (char *)"*busyBox", XrmoptionNoArg, (XPointer) "True"},
};

XtResource resources[] = {
    {(char *)"resourceKey", (char *)"ResourceKey", XtRString, sizeof(String),
     XtOffsetOf(DialogResources, resourceKey), XtRString, (XtPointer) ""},
    {(char *)"toolBar", (char *)"ToolBar", XtRBoolean, sizeof(Boolean),
     XtOffsetOf(DialogResources, toolBar), XtRImmediate, (XtPointer)False},
    {(char *)"menuBar", (char *)"MenuBar", XtRBoolean, sizeof(Boolean),
     XtOffsetOf(DialogResources, menuBar), XtRImmediate, (XtPointer)False},
    {(char *)"busyBox", (char *)"BusyBox", XtRBoolean, sizeof(Boolean),
     XtOffsetOf(DialogResources, busyBox), XtRImmediate, (XtPointer)False},
};

std::string root;

bool readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

void MotifUserInterface::build()
{
    const char *base = dornGetEnv("ZORVAN_BASE");
    if (!base || !*base) {
        fprintf(stderr, "ZORVAN_BASE must be set for this program to operate correctly.");
        exit(1);
    }
    root = base;
    Display *d = display();
    XtGetApplicationResources(topLevel(), &res, resources, XtNumber(resources), nullptr, 0);
    std::string key = res.resourceKey ? res.resourceKey : "";
    // Without a key the window is as empty as with a mistyped one; a
    // script at the -T prompt may still fill it, so the dialog runs on.
    if (key.empty())
        fprintf(stderr, "dialog: no resource key names the dialog: start it as \"dialog -resource key\" "
                        "(the example: -resource ExampleDialog)\n");
    if (!key.empty()) {
        XrmDatabase db = XtDatabase(d);
        char *type = nullptr;
        XrmValue v{};
        std::string custom;
        if (XrmGetResource(db, "customization", "Customization", &type, &v) && v.addr && type &&
            std::string(type) == "String")
            custom = v.addr;
        std::string first = root + "/host/resource/app-defaults/" + key + custom;
        std::string second = root + "/host/resource/app-defaults/" + key;
        const std::string *pick = readable(first) ? &first : readable(second) ? &second : nullptr;
        if (pick)
            XrmCombineFileDatabase(pick->c_str(), &db, True);
        // A mistyped key would otherwise give an empty window and no word
        // of why: say where the key's files were looked for.
        std::string script = root + "/host/resource/tcl/" + key + ".tcl";
        if (!pick && !readable(script))
            fprintf(stderr,
                    "dialog: no dialog is described by the resource key \"%s\": neither %s nor %s "
                    "can be read\n",
                    key.c_str(), second.c_str(), script.c_str());
    }
    int flags = (res.menuBar ? 1 : 0) | (res.toolBar ? 2 : 0) | (res.busyBox ? 4 : 0);
    Widget mainForm = toolFrameCreate(flags);
    Widget dlg = XtVaCreateManagedWidget("mainDialog", xmFormWidgetClass, mainForm, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, toolFrameTop(mainForm),
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                         XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    mainDialog(dlg);
    if (!key.empty()) {
        std::string script = root + "/host/resource/tcl/" + key + ".tcl";
        if (readable(script))
            tclEvalFile(script.c_str());
    }
}

void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    ui.appNameSet("Dialog");
    ui.tclInit();
    ui.setup(options, XtNumber(options), nullptr, 0);
    ui.handleFlags("dialog", "Celvane Dialog", 0, nullptr);
    ui.refuseUnknownOptions();
    ui.build();
    ui.tclReadStartupFiles();
    ui.launch();
}
