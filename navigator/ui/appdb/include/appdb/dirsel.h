// The directory selector: a modal dialog, built from "dirsel.vrf", that
// walks the file system from a list of the browsed directory's
// subdirectories and an edit line holding the chosen directory. In choose
// mode it gives one directory to its caller; in add mode it appends each
// directory added to the caller's ":"-separated edit line (or reports it
// to a client) and remembers the last one in section "DS" of the
// application's settings file.
//
// The browsed directory is kept as a path: the process's working directory
// never changes, so relative writes (the fault log among them) stay where
// they belong while the dialog's loop dispatches engine events.
#pragma once

#include <views/vdialog.h>
#include <views/vstring.h>

#include <string>

class DirectorySelector : public VDialog {
    V_DECLARE_CLASS(DirectorySelector)
public:
    DirectorySelector() = default;
    // Choose mode: `result` receives the edit line's text after OK and is
    // left as it was after Cancel. A non-zero list_mode starts in the
    // working directory whatever `initial` says.
    DirectorySelector(VWindow *parent, VString &result, VString *initial, int list_mode);
    // Add mode, appending to `edit`.
    DirectorySelector(VWindow *parent, VEditLine *edit);
    // Add mode, reporting each directory to `client`'s method.
    DirectorySelector(VWindow *parent, VObject *client, method client_method);

    int directory_selected(int index);
    int expand_directory(int index);
    long okPressed(VObject &);
    long cancelPressed(VObject &);
    long add_directory(VObject &);
    int enterHit() override;

    // The directory being browsed, and the controls (tests look at them).
    const std::string &browsed() const { return current; }
    VListBox *listBox() const { return dirlist; }
    VEditLine *editLine() const { return dirs_selected; }
    int wasAccepted() const { return accepted; }
    // How often the invalid-directory message was shown.
    int invalidShown() const { return invalid_shown; }

    // The hook that runs once the dialog is up and before its modal loop
    // (tests drive the dialog from it); none by default.
    static void (*onShown)(DirectorySelector *);

private:
    void run(VWindow *parent, VString *initial, VString *result);
    bool load(VWindow *parent);
    void list_directory();
    void show_invalid();
    long list_selected(VObject &);
    long list_activated(VObject &);
    long edit_return(VObject &);
    bool is_directory(const char *path) const;
    const char *settings_file() const;

    VListBox *dirlist = nullptr;
    VEditLine *dirs_selected = nullptr;
    int list_mode = 0;
    int accepted = 0;
    VEditLine *target_edit = nullptr;
    VObject *client = nullptr;
    method client_method = nullptr;
    std::string current;
    int invalid_shown = 0;
};
