#include "navbase/profile.h"

#include "navbase/config.h"
#include "navbase/fault.h"
#include "navbase/signals.h"
#include "navbase/strutil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <unistd.h>

namespace {
struct Slot {
    Config *config = nullptr;
    char *path = nullptr;
};
Slot slots[kProfileSlots];
int no_of_config_files = 0;
navbase::CannotAccessHook errorHook = nullptr;

Slot *find(const char *file)
{
    if (!file)
        return nullptr;
    for (int i = 0; i < no_of_config_files; i++)
        if (slots[i].path && strcmp(slots[i].path, file) == 0)
            return &slots[i];
    return nullptr;
}

std::string makeKey(const char *section, const char *entry)
{
    std::string k = std::string(section ? section : "") + ":" + (entry ? entry : "");
    std::string trimmed(k.size() + 1, '\0');
    top_n_tail_whitespace(k.c_str(), trimmed.data());
    return trimmed.c_str();
}

const char *dirFor(const char *path) { return path && path[0] == '/' ? "/" : "./"; }

}  // namespace

void navbase::setProfileErrorHook(CannotAccessHook hook) { errorHook = hook; }

// The signals dialog's table is kept per system: a table written under
// another system (another kernel series) lists another system's signals.
int ignore_this_setting(const char *section, const char *entry, const char *file)
{
    if (!section || strcmp(section, "Signals dialog") != 0 || !entry ||
        (strcmp(entry, "no_of_signals") != 0 && strcmp(entry, "signals") != 0))
        return 0;
    Slot *s = find(file);
    const char *createdOn = s ? s->config->match("Version:Createdon") : nullptr;
    if (!createdOn || !*createdOn || strcmp(createdOn, os_version_string()) == 0)
        return 0;
    if (errorHook) {
        std::string text = std::string(file) + " (" + section + ":" + entry + " for " + createdOn + ")";
        errorHook(text.c_str(), 7, 0);
    }
    return 1;
}

int create_file_if_doesnt_exist(const char *path, int create)
{
    int fd = create ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (close(fd) != 0)
        report_fault("profile", __LINE__, "Failed to close %s", path);
    return 0;
}

int CreateProfile(const char *path, const char *creator)
{
    if (!path)
        return -1;
    bool missing = access(path, F_OK) != 0 && errno == ENOENT;
    if (missing && create_file_if_doesnt_exist(path, 1) != 0) {
        if (errorHook)
            errorHook(path, 0, 0);
        else
            report_fault("profile", __LINE__, "Cannot create file '%s'", path);
    }
    if (find(path))
        return -1;
    int slot = -1;
    for (int i = 0; i < no_of_config_files && slot < 0; i++)
        if (!slots[i].path)
            slot = i;
    if (slot < 0) {
        if (no_of_config_files >= kProfileSlots)
            return -1;
        slot = no_of_config_files++;
    }
    size_t n = strlen(path);
    slots[slot].path = new char[n + 1];
    memcpy(slots[slot].path, path, n + 1);
    slots[slot].config = new Config(dirFor(path), path);
    if (missing) {
        slots[slot].config->match("Version:Createdby", creator ? creator : "");
        slots[slot].config->match("Version:Createdon", os_version_string());
        FlushProfile(path);
    }
    return slot;
}

int GetQRKPrivateProfileString(const char *section, const char *entry, const char *default_text, char *buffer,
                               int size, const char *file)
{
    if (!buffer || size < 1)
        return 0;
    const char *value = nullptr;
    if (Slot *s = find(file)) {
        value = s->config->match(makeKey(section, entry).c_str());
        if (value && ignore_this_setting(section, entry, file))
            value = nullptr;
    }
    if (!value)
        value = default_text ? default_text : "";
    snprintf(buffer, size_t(size), "%s", value);
    return int(strlen(buffer));
}

std::string GetQRKPrivateProfileText(const char *section, const char *entry, const char *default_text,
                                     const char *file)
{
    std::vector<char> buf(256);
    for (;;) {
        int n = GetQRKPrivateProfileString(section, entry, default_text, buf.data(), int(buf.size()), file);
        if (size_t(n) + 1 < buf.size())
            return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

int GetQRKPrivateProfileInt(const char *section, const char *entry, int default_value, const char *file)
{
    char def[32], text[64];
    snprintf(def, sizeof def, "%d", default_value);
    GetQRKPrivateProfileString(section, entry, def, text, sizeof text, file);
    return int(strtol(text, nullptr, 10));
}

int WriteQRKPrivateProfileString(const char *section, const char *entry, const char *value, const char *file)
{
    Slot *s = find(file);
    if (!s)
        return 0;
    s->config->match(makeKey(section, entry).c_str(), value ? value : "");
    return 1;
}

int FlushProfile(const char *file)
{
    Slot *s = find(file);
    if (s && s->config->write(dirFor(file), file) == 0)
        return 0;
    if (errorHook)
        errorHook(file ? file : "", 3, 0);
    else
        report_fault("profile", __LINE__, "Cannot write to file '%s'", file ? file : "");
    return -1;
}

void FreeProfile(int handle)
{
    if (handle < 0 || handle >= no_of_config_files)
        return;
    delete slots[handle].config;
    delete[] slots[handle].path;
    slots[handle] = Slot{};
}

const char *ProfileValue(const char *file, int i)
{
    Slot *s = find(file);
    return s ? s->config->get_value_at(i) : nullptr;
}
