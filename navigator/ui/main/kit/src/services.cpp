#include "navkit/navkit.h"

#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/kitlink.h>
#include <navbase/language.h>
#include <views/vdialog.h>
#include <views/vhooks.h>
#include <views/vmemory.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <X11/cursorfont.h>
#include <Xm/AtomMgr.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

char global_vizo_fontface[256];
char unicode_vizo_fontface[256];
char *uniglobal_vizo_fontface = global_vizo_fontface;
VFont *global_vizo_font, *global_vizo_fontNB, *global_vizo_fontNBI;

NavkitHooks &navkit_hooks()
{
    static NavkitHooks h;
    return h;
}

// The profile.

namespace {
std::string profilePath;
std::map<std::string, std::string> profileValues;
bool profileRead = false;

void readProfile()
{
    if (profileRead)
        return;
    profileRead = true;
    profileValues.clear();
    std::ifstream in(profilePath);
    std::string line, section;
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            profileValues[section + "\n" + trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
}

const std::string *profileValue(const char *section, const char *key)
{
    readProfile();
    auto it = profileValues.find(std::string(section) + "\n" + key);
    return it == profileValues.end() ? nullptr : &it->second;
}
}  // namespace

void kit_set_profile(const char *path)
{
    profilePath = path ? path : "";
    profileRead = false;
}

int profile_int(const char *section, const char *key, int def)
{
    const std::string *v = profileValue(section, key);
    return v && !v->empty() ? atoi(v->c_str()) : def;
}

void profile_string(const char *section, const char *key, const char *def, char *out, int size)
{
    const std::string *v = profileValue(section, key);
    const char *src = v ? v->c_str() : def ? def : "";
    out[0] = 0;
    strncat(out, src, size - 1);
}

bool profile_write(const char *section, const char *key, const char *value)
{
    readProfile();
    profileValues[std::string(section) + "\n" + key] = value ? value : "";
    // Rewritten whole, section by section: "\n" separates the section from
    // the key in the map, and sections come out together because the map
    // is sorted by section first.
    std::string tmp = profilePath + ".new";
    std::ofstream out(tmp);
    std::string current;
    bool first = true;
    for (auto &[k, v] : profileValues) {
        size_t nl = k.find('\n');
        std::string sec = k.substr(0, nl);
        if (first || sec != current) {
            out << (first ? "" : "\n") << "[" << sec << "]\n";
            current = sec;
            first = false;
        }
        out << k.substr(nl + 1) << "=" << v << "\n";
    }
    out.close();
    return out && rename(tmp.c_str(), profilePath.c_str()) == 0;
}

void profile_geometry(const char *section, int *x, int *y, int *w, int *h)
{
    *x = profile_int(section, "x", *x);
    *y = profile_int(section, "y", *y);
    *w = profile_int(section, "w", *w);
    *h = profile_int(section, "h", *h);
}

void save_profile_geometry(VAppView *window, const char *section)
{
    Widget shell = window ? window->outer() : nullptr;
    if (!shell || !XtIsRealized(shell) || window->isIconic())
        return;
    Position x = 0, y = 0;
    XtTranslateCoords(shell, 0, 0, &x, &y);
    int ix = x - resizeBorderWidth(), iy = y - titleBarWidth();
    int w = int(shell->core.width), h = int(shell->core.height);
    keepOnScreen(&ix, &iy, w, h);
    const std::pair<const char *, int> values[] = {{"x", ix}, {"y", iy}, {"w", w}, {"h", h}};
    for (auto &v : values)
        profile_write(section, v.first, std::to_string(v.second).c_str());
}

void profile_position(const char *section, int *x, int *y)
{
    *x = profile_int(section, "x", 100);
    *y = profile_int(section, "y", 100);
}

void save_profile_position(VWindow *window, const char *section)
{
    int x, y, w, h;
    window->getAbs(&x, &y, &w, &h);
    keepOnScreen(&x, &y, w, h);
    profile_write(section, "x", std::to_string(x).c_str());
    profile_write(section, "y", std::to_string(y).c_str());
}

// Translations.

namespace {
GStringTable *table = nullptr;
std::map<std::string, std::string> translated;
}  // namespace

const char *kit_translation(const char *key)
{
    if (!table && CurrentLanguage)
        table = new GStringTable("kit", CurrentLanguage, 257);
    GString *g = table ? table->seek(key) : nullptr;
    if (!g)
        return nullptr;
    auto &slot = translated[key];
    if (slot.empty()) {
        char *t = g->chstr();
        slot = t;
        delete[] t;
    }
    return slot.c_str();
}

const char *warning_title()
{
    const char *t = static_cast<const char *>(GStringTables::GetString(0, "WARNING_TITLE"));
    return t && *t ? t : "Warning";
}

bool kit_compare_translation(const char *text, const char *key)
{
    const char *t = kit_translation(key);
    return text && t && strcmp(text, t) == 0;
}

// Fonts.

int pixel_point_size_equal(const char *section, int def) { return profile_int(section, "PixelPointSizeEqual", def); }

void create_global_fonts()
{
    strcpy(global_vizo_fontface, "Helv");
    strcpy(unicode_vizo_fontface, "fixed");
    bool ja = vizo_for_japanese();
    int size = ja ? 6 : 12, bold = ja ? 0 : 1;
    uniglobal_vizo_fontface = ja ? unicode_vizo_fontface : global_vizo_fontface;
    size = profile_int("GlobalVizo", "fontsize", size);
    bold = profile_int("GlobalVizo", "bold", bold);
    char face[256];
    profile_string("GlobalVizo", "fontname", uniglobal_vizo_fontface, face, sizeof face);
    strcpy(uniglobal_vizo_fontface, face);
    global_vizo_font = new VFont(uniglobal_vizo_fontface, size, bold != 0, false, 0, 0,
                                 pixel_point_size_equal("GlobalVizo", 1));
    global_vizo_fontNB = new VFont(uniglobal_vizo_fontface, size, false, false, 0, 0,
                                   pixel_point_size_equal("GlobalVizo", 1));
    global_vizo_fontNBI = new VFont(uniglobal_vizo_fontface, size, false, true, 0, 0,
                                    pixel_point_size_equal("GlobalVizo", 1));
}

void delete_global_fonts()
{
    delete global_vizo_font;
    delete global_vizo_fontNB;
    delete global_vizo_fontNBI;
    global_vizo_font = global_vizo_fontNB = global_vizo_fontNBI = nullptr;
}

void *global_font_list()
{
    if (!global_vizo_fontNB || !vizo_for_japanese())
        return nullptr;
    XFontSet set = global_vizo_fontNB->fontSet();
    if (!set)
        return nullptr;
    XmFontListEntry e = XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONTSET, set);
    XmFontList fl = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return fl;
}

void AllowForJFEP(Widget w, int grow)
{
    if (!w || !vizo_for_japanese())
        return;
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, NULL);
    XtVaSetValues(w, XmNheight, (Dimension)(grow ? h + 20 : h - 20), NULL);
}

// Window services.

namespace {
constexpr int kCloseMessage = 4417;   // what the window menu's Close sends

void closeMessage(Widget, XtPointer self, XtPointer)
{
    auto *w = static_cast<VWindow *>(self);
    if (w->close())
        w->deleteLater();
}
}  // namespace

void enable_wm_close(int enable, VWindow *window)
{
    Widget shell = window ? window->outer() : nullptr;
    if (!shell || !XtIsVendorShell(shell))
        return;
    Atom messages = XmInternAtom(XtDisplay(shell), const_cast<char *>("_MOTIF_WM_MESSAGES"), False);
    Atom close = kCloseMessage;
    static std::map<Widget, bool> added;
    if (!added[shell]) {
        added[shell] = true;
        XmAddProtocols(shell, messages, &close, 1);
        XmAddProtocolCallback(shell, messages, close, closeMessage, window);
    }
    if (enable)
        XmActivateProtocol(shell, messages, close);
    else
        XmDeactivateProtocol(shell, messages, close);
}

int is_sub_window(VWindow *window, VWindow *other)
{
    if (!other)
        return 0;
    for (VWindow *w = window; w; w = w->getParent())
        if (w == other)
            return 1;
    return 0;
}

void change_pointer_for_popup(VWindow *window, int on)
{
    if (!window || profile_int("Cursor", "popup", 1) == 0)
        return;
    if (navkit_hooks().busyCount && navkit_hooks().busyCount() != 0)
        return;
    VWindow *modal = notifier.currentModal();
    if (modal && is_sub_window(window, modal))
        return;
    Widget w = window->outer();
    if (!w || !XtIsRealized(w))
        return;
    if (on) {
        static Cursor popup = 0;
        if (!popup)
            popup = XCreateFontCursor(XtDisplay(w), XC_bogosity);
        XDefineCursor(XtDisplay(w), XtWindow(w), popup);
    } else {
        XUndefineCursor(XtDisplay(w), XtWindow(w));
    }
}

void cannot_access_archive(const char *path, VWindow *parent)
{
    static std::map<std::string, bool> told;
    if (told[path ? path : ""])
        return;
    told[path ? path : ""] = true;
    report_fault(__FILE__, __LINE__, "cannot read the archive %s", path ? path : "");
    const char *t = kit_translation("CANNOT_ACCESS_ARCHIVE_MSG");
    std::string text = std::string(t ? t : "Cannot access archive file") + " " + (path ? path : "");
    set_motif_resource(106);
    VReport::message(1, warning_title(), text.c_str(), parent);
}

// Call-backs.

void console_message_callback(const char *text)
{
    auto &h = navkit_hooks();
    if (h.mainWindowExists && h.mainWindowExists() && h.writeToConsole)
        h.writeToConsole(text);
    else
        report_fault(__FILE__, __LINE__, "%s", text ? text : "");
}

void ok_message_callback(const char *title, const char *text)
{
    if (navkit_hooks().resetBusy)
        navkit_hooks().resetBusy();
    set_motif_resource(106);
    VReport::message(0, title, text);
}

int yes_no_message_callback(void *, const char *title, const char *question)
{
    if (navkit_hooks().resetBusy)
        navkit_hooks().resetBusy();
    set_motif_resource(115);
    return VYesNo::question(question, title) == 1 ? 1 : 0;
}

void on_crash_callback()
{
    auto &h = navkit_hooks();
    if (h.mainWindowExists && h.mainWindowExists() && h.forceUnload)
        h.forceUnload();
}

void exit_callback()
{
    auto &h = navkit_hooks();
    if (h.resetBusy)
        h.resetBusy();
    if (h.mainWindowExists && h.mainWindowExists() && h.mainExit) {
        h.mainExit();
        return;
    }
    if (h.exitProcess)
        h.exitProcess(0);
    else
        exit(0);
}

namespace {
// Freed before the question so that the question itself has room.
char *reserve = static_cast<char *>(malloc(64 * 1024));

const char *tr(const char *key, const char *english)
{
    const char *t = kit_translation(key);
    return t ? t : english;
}
}  // namespace

int cppv_alloc_failure(size_t size)
{
    free(reserve);
    reserve = nullptr;
    report_fault(__FILE__, __LINE__, "allocation of %zu bytes failed: asking whether to retry", size);
    set_motif_resource(115);
    int yes = VYesNo::question(tr("NOT_ENOUGH_MEMORY_RETRY_MSG", "Not enough memory. Retry?"),
                               tr("OUT_OF_MEMORY_TITLE", "Out of memory")) == 1;
    report_fault(__FILE__, __LINE__, "allocation failure: the answer was %s", yes ? "retry" : "give up");
    if (yes)
        reserve = static_cast<char *>(malloc(64 * 1024));
    return yes;
}

void navkit_install()
{
    auto &k = views::hooks();
    k.allocFailure = cppv_alloc_failure;
    k.exitRequest = exit_callback;
    k.keepOnScreen = keepOnScreen;
    k.fontList = global_font_list;
    k.japanese = [] { return vizo_for_japanese() ? 1 : 0; };
    k.translate = [](const char *key, const char *) { return kit_translation(key); };
    k.setCursor = [](int shape) {
        if (navkit_hooks().setCursor)
            navkit_hooks().setCursor(shape);
    };
    k.resetCursor = [](int) {
        if (navkit_hooks().setCursor)
            navkit_hooks().setCursor(0);
    };
    k.resetLastTipButton = [] {
        if (navkit_hooks().resetLastTipButton)
            navkit_hooks().resetLastTipButton();
        noticedAppViewCreation = 0;
    };
    k.addDirectory = [](const VString &s) {
        if (navkit_hooks().addDirectory)
            navkit_hooks().addDirectory(s.gets());
    };
    k.frameBorderWidth = frameBorderWidth;
    k.resizeBorderWidth = resizeBorderWidth;
    k.titleBarWidth = titleBarWidth;
    views::installNewHandler();
    // The base library's answers: the error handler's memory question, the
    // file filter, the label translations and the full-list report.
    navbase_connect_kit();
}
