// The current application's or project's own settings files: the settings
// file (".LNI", or the project file itself), the bitmap file (".BMF") and
// the colour file (".RGB"), named beside the executable or in the
// directory the user's profile names under "ExeDirectory", and opened as
// profiles while the application is current.
#pragma once

class AppInfo {
public:
    AppInfo() = default;
    ~AppInfo() { clear_info(); }
    AppInfo(const AppInfo &) = delete;
    AppInfo &operator=(const AppInfo &) = delete;

    void new_app(const char *name);
    void new_proj(const char *name);
    // Forgets the names and closes the profiles (each flushed first, so
    // that settings written since the last flush are kept). The mode stays.
    void clear_info();

    const char *get_appini() const { return appini; }
    const char *get_bmp_file() const { return bmp_file; }
    const char *get_rgb_file() const { return rgb_file; }
    const char *get_appname() const { return appname; }
    const char *get_fullappname() const { return fullappname; }
    int get_mode() const { return mode; }
    int ini_handle() const { return ini_profile; }
    int bmf_handle() const { return bmf_profile; }
    int rgb_handle() const { return rgb_profile; }

    // A new text (delete[] by the caller): base and extension joined.
    static char *create_file(const char *base, const char *extension);

    // The user's profile, where "ExeDirectory" is looked up; set at start.
    static void set_user_profile(const char *path);
    static const char *user_profile();

private:
    void choose(const char *name, int new_mode);
    int ini_profile = -1;
    int bmf_profile = -1;
    int rgb_profile = -1;
    char *rgb_file = nullptr;
    char *bmp_file = nullptr;
    char *appname = nullptr;
    char *fullappname = nullptr;
    char *appini = nullptr;
    int mode = -1;
};

// The program's one AppInfo, made by the main window.
extern AppInfo *appinfo;
