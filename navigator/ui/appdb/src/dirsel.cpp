// The directory selector dialog.
#include "appdb/dirsel.h"

#include "appstate/appinfo.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>
#include <views/vrsc.h>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Runs a modal dialog for choosing a directory, entirely from within its constructors: each one
// stores its mode and calls run, which loads the window, fills it and returns when the dialog
// ends. One mode hands the chosen path back through a result string; the other two add directories
// to an edit line or pass them to a client, and stay open for more. The member current is the
// directory being listed, while the edit line holds the text that is accepted, and the two can
// differ while the user types. Add modes also remember the last directory in the settings file.
V_DEFINE_CLASS(DirectorySelector, VDialog)

void (*DirectorySelector::onShown)(DirectorySelector *) = nullptr;

namespace {
// The single static object registers these handlers by name during static initialisation. The
// remaining handlers are connected by method pointer in load.
struct Methods {
    Methods()
    {
        DirectorySelectorCls.addMethod("okPressed", methodOf(DirectorySelector, okPressed));
        DirectorySelectorCls.addMethod("cancelPressed", methodOf(DirectorySelector, cancelPressed));
        DirectorySelectorCls.addMethod("add_directory", methodOf(DirectorySelector, add_directory));
    }
} methods;

// Falls back to "/" when getcwd fails, for instance because the directory has been removed, so
// callers get a usable absolute path.
std::string working_directory()
{
    std::vector<char> b(PATH_MAX);
    return getcwd(b.data(), b.size()) ? std::string(b.data()) : std::string("/");
}

// A label from the texts table, else the kit's own translation.
const char *text_of(const char *key)
{
    // The kit's answer is passed on as it is, and load supplies built-in English words in case it
    // is null.
    const GString *g = GStringTables::GetGString(1, key);
    if (g && g->text())
        return g->text();
    return kit_translation(key);
}
}  // namespace

// The dialog has already ended when this constructor returns, so result can be read straight away.
// It is left untouched unless the choice was accepted.
DirectorySelector::DirectorySelector(VWindow *parent, VString &result, VString *initial, int list_mode_)
    : VDialog(VFrame(100, 100, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder),
      list_mode(list_mode_)
{
    run(parent, initial, &result);
}

// target_edit is set before run is called, because load and run test it to choose the add mode.
DirectorySelector::DirectorySelector(VWindow *parent, VEditLine *edit)
    : VDialog(VFrame(100, 100, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder),
      target_edit(edit)
{
    run(parent, nullptr, nullptr);
}

// As with the edit line, client must be in place before run. The chosen directory reaches it
// through client_method, once for each successful add.
DirectorySelector::DirectorySelector(VWindow *parent, VObject *client_, method client_method_)
    : VDialog(VFrame(100, 100, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder),
      client(client_), client_method(client_method_)
{
    run(parent, nullptr, nullptr);
}

const char *DirectorySelector::settings_file() const
{
    const char *ini = appinfo ? appinfo->get_appini() : nullptr;
    return ini ? ini : AppInfo::user_profile();
}

// stat follows symbolic links, so a link to a directory counts as one. A null or empty path is
// refused without asking the system.
bool DirectorySelector::is_directory(const char *path) const
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns false when the resource cannot be opened or a needed control is missing; run then gives
// up before showing anything.
bool DirectorySelector::load(VWindow *parent)
{
    const char *path = fullpath_for_res("dirsel.vrf");
    VRscArchiver archive(path);
    if (!archive.open(2)) {
        notifier.setCursorForAll(VNotifier::CursorNoEntry);
        cannot_access_archive(path, parent);
        notifier.setCursorForAll(VNotifier::CursorNormal);
        notifier.restoreCursor();
        return false;
    }
    archive.getObject(VString("DirectorySelector"), this, &VDialogCls, parent);
    archive.close();
    realize();
    dirlist = static_cast<VListBox *>(findWindow("dirlist", &VListBoxCls));
    dirs_selected = static_cast<VEditLine *>(findWindow("dirs_selected", &VEditLineCls));
    auto *ok = static_cast<VButton *>(findWindow("ok_button", &VButtonCls));
    auto *cancel = static_cast<VButton *>(findWindow("cancel_button", &VButtonCls));
    // All four controls are checked before any is used, since the code below dereferences them
    // without further tests.
    if (!dirlist || !dirs_selected || !ok || !cancel) {
        report_fault("dirsel", __LINE__, "dirsel.vrf lacks one of dirlist, dirs_selected, ok_button, cancel_button");
        return false;
    }
    // One flag picks both the button's label and its handler, so the two cannot disagree.
    bool adding = target_edit || client;
    const char *ok_text = text_of(adding ? "PUSHBTTN_ADD_TXT" : "PUSHBTTN_OK_TXT");
    const char *cancel_text = text_of("PUSHBTTN_CANCEL_TXT");
    ok->putText(ok_text ? ok_text : adding ? "Add" : "OK");
    ok->uponClick(this, adding ? methodOf(DirectorySelector, add_directory) : methodOf(DirectorySelector, okPressed));
    cancel->putText(cancel_text ? cancel_text : "Cancel");
    cancel->uponClick(this, methodOf(DirectorySelector, cancelPressed));
    dirlist->uponClick(this, methodOf(DirectorySelector, list_selected), methodOf(DirectorySelector, list_activated));
    dirs_selected->uponClick(this, methodOf(DirectorySelector, edit_return));   // Return
    const GString *title = GStringTables::GetGString(0, "SELECT_DIRECTORY_TITLE");
    setTitle(title && title->text() ? title->text() : "Select Directory");
    return true;
}

void DirectorySelector::run(VWindow *parent, VString *initial, VString *result)
{
    if (!load(parent))
        return;
    std::string start;
    if (target_edit || client) {
        const char *ini = settings_file();
        // The saved length sizes the buffer for the saved path: 12 gives 13 bytes with the
        // terminator. A missing, zero or negative length gives 2 bytes.
        int length = GetQRKPrivateProfileInt("DS", "lds", 1, ini);
        std::vector<char> b(size_t(length > 0 ? length : 1) + 1);
        GetQRKPrivateProfileString("DS", "ldir", "", b.data(), int(b.size()), ini);
        start = b.data();
    } else if (initial) {
        start = initial->gets() ? initial->gets() : "";
    }
    // A start shorter than two characters, such as an empty string or "/", gives way to the
    // working directory, and so does any nonzero list_mode.
    if (list_mode == 0 && start.size() >= 2) {
        current = start;
        dirs_selected->putText(start.c_str());
    } else {
        current = working_directory();
        dirs_selected->putText(current.c_str());
    }
    // Text put in by the program must not count as typed, because enterHit complains about a bad
    // path only when the line has changed.
    dirs_selected->setChanged(false);
    list_directory();
    show();
    // The hook runs with the list filled and the window shown, but before modal takes over.
    if (onShown)
        onShown(this);
    modal();
    // Add modes pass a null result, as their directories have already been delivered by
    // add_directory.
    if (result && accepted == 1)
        *result = VString(dirs_selected->getText());
}

// If the directory cannot be opened, the rows already shown stay, because the list is cleared only
// after opendir succeeds. Entries appear in the order readdir gives them, including "..", which
// expand_directory uses to go up.
void DirectorySelector::list_directory()
{
    DIR *d = opendir(current.c_str());
    if (!d)
        return;
    dirlist->hideUpdates(true);
    dirlist->clearList();
    while (dirent *e = readdir(d)) {
        // The separator is left out when current already ends in one, so "/" and "usr" make "/usr"
        // rather than "//usr".
        std::string path = current + (current.empty() || current.back() != '/' ? "/" : "") + e->d_name;
        if (is_directory(path.c_str()))
            dirlist->appendString(e->d_name);
    }
    closedir(d);
    dirlist->hideUpdates(false);
}

// Counts each refusal, then reports it through the error handler's dialog, or in the fault log
// when there is no handler.
void DirectorySelector::show_invalid()
{
    ++invalid_shown;
    notifier.setCursorForAll(VNotifier::CursorNoEntry);
    if (error_handler) {
        const GString *text = GStringTables::GetGString(2, "INVALID_DIRECTORY_MSG");
        GString format("%1#s: %2#s");
        GString message(text ? text->text() : "INVALID_DIRECTORY_MSG");
        error_handler->error_dialog(&format, message.text(), dirs_selected->getText());
    } else {
        report_fault("dirsel", __LINE__, "INVALID_DIRECTORY_MSG: %s", dirs_selected->getText());
    }
    notifier.setCursorForAll(VNotifier::CursorNormal);
    notifier.restoreCursor();
}

// A single click changes neither current nor the edit line; the result only tells whether index
// names a row.
int DirectorySelector::directory_selected(int index)
{
    if (index < 0 || !dirlist || index >= dirlist->count())
        return 0;
    VString item = dirlist->stringAt(index);
    (void)item;
    return 1;
}

int DirectorySelector::expand_directory(int index)
{
    if (index < 0 || !dirlist || index >= dirlist->count())
        return 0;
    std::string item = dirlist->stringAt(index).gets();
    if (item.find("..") != std::string::npos) {
        // Going up cuts at the last slash: "/usr/lib" becomes "/usr", and "/usr", whose only slash
        // is at 0, becomes "/".
        size_t slash = current.find_last_of('/');
        if (slash == std::string::npos)
            current = working_directory();   // a relative name's parent: go by the full path
        else
            current = slash == 0 ? "/" : current.substr(0, slash);
        if (current.empty())
            current = "/";
    } else {
        current += (current.empty() || current.back() != '/' ? "/" : "") + item;
    }
    // The edit line follows the move, so OK or Add straight afterwards takes the directory now
    // listed.
    dirs_selected->putText(current.c_str());
    list_directory();
    return 1;
}

long DirectorySelector::list_selected(VObject &)
{
    return directory_selected(dirlist->selectedIndex());
}

long DirectorySelector::list_activated(VObject &)
{
    return expand_directory(dirlist->selectedIndex());
}

long DirectorySelector::edit_return(VObject &)
{
    return enterHit();
}

long DirectorySelector::okPressed(VObject &)
{
    accepted = 1;
    if (is_directory(dirs_selected->getText()))
        endModal();
    else
        show_invalid();
    return 1;
}

long DirectorySelector::cancelPressed(VObject &)
{
    accepted = 0;
    endModal();
    return 1;
}

// Return: in the edit line it lists the typed directory (the text stays as
// typed); anywhere else it is OK.
int DirectorySelector::enterHit()
{
    if (dirs_selected && dirs_selected->hasFocus()) {
        const char *typed = dirs_selected->getText();
        if (is_directory(typed)) {
            current = typed;
            list_directory();
        } else if (dirs_selected->changed()) {
            // Cleared before the message, so pressing Return again on the same bad text does
            // nothing until the user edits it.
            dirs_selected->setChanged(false);
            show_invalid();
        }
        return 1;
    }
    // okPressed ignores its argument, so an empty object is enough.
    VObject none;
    okPressed(none);
    return 1;
}

// Checks the path, delivers it and then saves it. A refused path returns early, so neither the
// target nor the settings change, and the dialog stays open either way.
long DirectorySelector::add_directory(VObject &)
{
    std::string dir = dirs_selected->getText();
    if (!is_directory(dir.c_str())) {
        show_invalid();
        return 1;
    }
    if (target_edit) {
        // The edit line holds a source path: directories separated by ";",
        // as the engine reads it; a directory whose name holds one would
        // read as two.
        if (dir.find(';') != std::string::npos) {
            show_invalid();
            return 1;
        }
        std::string list = target_edit->getText();
        // Adding "/c" to "/a;/b" gives "/a;/b;/c"; a list that already ends in ";" gets no second
        // one.
        if (!list.empty() && list.back() != ';')
            list += ";";
        list += dir;
        target_edit->putText(list.c_str());
        target_edit->setChanged(true);
    }
    if (client && client_method) {
        // The string exists only for the duration of the call, so the client must copy the text if
        // it wants to keep it.
        VString text(dir.c_str());
        client->perform(client_method, text);
    }
    const char *ini = settings_file();
    // The length is saved beside the path because run reads it first to size its buffer; the two
    // entries must be written together.
    WriteQRKPrivateProfileString("DS", "lds", std::to_string(dir.size()).c_str(), ini);
    WriteQRKPrivateProfileString("DS", "ldir", dir.c_str(), ini);
    return 1;
}
