// System services: error texts, the file-backed registry, processes started
// without a shell, shared libraries with the ".dll" name rule, wave sounds
// through ALSA, the beep and the X server's vendor.
#include "winapi/system.h"

#include "dorn.h"
#include "internal.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

// ---------------------------------------------------------------- errors
static thread_local DWORD lastError = 0;
static thread_local std::string lastErrorText;

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code)
{
    lastError = code;
    lastErrorText.clear();
}
void SetLastErrorText(DWORD code, const std::string &text)
{
    lastError = code;
    lastErrorText = text;
}
std::string FormatErrorText(DWORD code)
{
    if (code == lastError && !lastErrorText.empty())
        return lastErrorText;
    return code ? strerror((int)code) : "";
}

// ---------------------------------------------------------------- registry
// Each root is a table of keys (paths compared without regard to case) with
// their values; it is read from its file on first use.
namespace {
struct RegValue {
    std::string name;
    DWORD type = REG_SZ;
    std::string data;
};
struct RegKeyData {
    std::string path;
    std::map<std::string, RegValue> values;  // by lower-case name
};
struct RegRoot {
    const char *name;
    bool loaded = false;
    std::map<std::string, RegKeyData> keys;  // by lower-case path; "" is the root
};
RegRoot roots[4] = {{"HKEY_CLASSES_ROOT", false, {}}, {"HKEY_CURRENT_USER", false, {}},
                    {"HKEY_LOCAL_MACHINE", false, {}}, {"HKEY_USERS", false, {}}};
}  // namespace

struct RegKeyRec {
    int root;
    std::string path;  // lower case
};
static RegKeyRec rootKeys[4] = {{0, ""}, {1, ""}, {2, ""}, {3, ""}};
HKEY const HKEY_CLASSES_ROOT = &rootKeys[0];
HKEY const HKEY_CURRENT_USER = &rootKeys[1];
HKEY const HKEY_LOCAL_MACHINE = &rootKeys[2];
HKEY const HKEY_USERS = &rootKeys[3];

static bool isRootKey(HKEY k) { return k >= &rootKeys[0] && k <= &rootKeys[3]; }
static std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}
static std::string escape(const std::string &s)
{
    std::string o;
    for (unsigned char c : s) {
        if (c == '\\' || c == ' ' || c == '\n' || c == '\t' || c == '\r' || c < 0x20) {
            char b[5];
            snprintf(b, sizeof b, "\\%02x", c);
            o += b;
        } else {
            o += (char)c;
        }
    }
    return o.empty() ? "\\" : o;  // a lone backslash is the empty text
}
static std::string unescape(const std::string &s)
{
    if (s == "\\")
        return "";
    std::string o;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 2 < s.size() + 0 && isxdigit((unsigned char)s[i + 1]) &&
            isxdigit((unsigned char)s[i + 2])) {
            o += (char)strtol(s.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
        } else {
            o += s[i];
        }
    }
    return o;
}
static std::string homeDir()
{
    const char *h = getenv("HOME");
    return h && *h ? h : "/";
}
std::string winapi::registryFile(HKEY root)
{
    int r = root ? root->root : 1;
    return homeDir() + "/.zorvan/" + roots[r].name + ".reg";
}
void winapi::registryForget()
{
    for (auto &r : roots) {
        r.loaded = false;
        r.keys.clear();
    }
}

// File layout, one record a line: "key <path>" starts a key, "value <name>
// <type> <data>" adds a value to it; words are escaped (\xx for blanks,
// backslashes and control characters; a lone backslash is empty).
static RegRoot &rootData(int r)
{
    RegRoot &root = roots[r];
    if (root.loaded)
        return root;
    root.loaded = true;
    root.keys[""].path = "";
    std::ifstream in(winapi::registryFile(&rootKeys[r]));
    std::string line;
    RegKeyData *cur = nullptr;
    while (std::getline(in, line)) {
        std::istringstream ws(line);
        std::string kind, a, b, c;
        ws >> kind >> a;
        if (kind == "key") {
            std::string path = unescape(a);
            cur = &root.keys[lower(path)];
            cur->path = path;
        } else if (kind == "value" && cur) {
            ws >> b >> c;
            RegValue v;
            v.name = unescape(a);
            v.type = (DWORD)strtoul(b.c_str(), nullptr, 10);
            v.data = unescape(c);
            cur->values[lower(v.name)] = v;
        }
    }
    return root;
}
static std::string joinPath(const std::string &a, const char *b)
{
    std::string s = b ? b : "";
    while (!s.empty() && s[0] == '\\')
        s.erase(0, 1);
    while (!s.empty() && s.back() == '\\')
        s.pop_back();
    if (s.empty())
        return a;
    return a.empty() ? s : a + "\\" + s;
}
static RegKeyData *keyData(HKEY k)
{
    if (!k)
        return nullptr;
    RegRoot &r = rootData(k->root);
    auto it = r.keys.find(k->path);
    return it == r.keys.end() ? nullptr : &it->second;
}
static LONG fail(DWORD code)
{
    SetLastError(code);
    return (LONG)code;
}

LONG RegOpenKeyExA(HKEY parent, const char *subKey, DWORD, DWORD, HKEY *out)
{
    RegKeyData *p = keyData(parent);
    if (!p || !out)
        return fail(EINVAL);
    std::string full = joinPath(p->path, subKey);
    if (!rootData(parent->root).keys.count(lower(full)))
        return fail(ENOENT);
    *out = new RegKeyRec {parent->root, lower(full)};
    return ERROR_SUCCESS;
}
LONG RegCreateKeyA(HKEY parent, const char *subKey, HKEY *out)
{
    RegKeyData *p = keyData(parent);
    if (!p || !out)
        return fail(EINVAL);
    RegRoot &r = rootData(parent->root);
    std::string path = p->path, rest = subKey ? subKey : "";
    // every missing key along the way is made
    size_t start = 0;
    while (start <= rest.size()) {
        size_t bs = rest.find('\\', start);
        std::string part = rest.substr(start, bs == std::string::npos ? std::string::npos : bs - start);
        if (!part.empty()) {
            path = joinPath(path, part.c_str());
            RegKeyData &k = r.keys[lower(path)];
            if (k.path.empty())
                k.path = path;
        }
        if (bs == std::string::npos)
            break;
        start = bs + 1;
    }
    *out = new RegKeyRec {parent->root, lower(path)};
    return ERROR_SUCCESS;
}
LONG RegQueryValueExA(HKEY key, const char *name, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
    RegKeyData *k = keyData(key);
    if (!k)
        return fail(EINVAL);
    auto it = k->values.find(lower(name ? name : ""));
    if (it == k->values.end())
        return fail(ENOENT);
    const RegValue &v = it->second;
    DWORD need = (DWORD)v.data.size() + (v.type == REG_SZ ? 1 : 0);
    if (type)
        *type = v.type;
    if (data) {
        if (!size || *size < need) {
            if (size)
                *size = need;
            return fail(ERANGE);
        }
        memcpy(data, v.data.data(), v.data.size());
        if (v.type == REG_SZ)
            data[v.data.size()] = 0;
    }
    if (size)
        *size = need;
    return ERROR_SUCCESS;
}
LONG RegSetValueExA(HKEY key, const char *name, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    RegKeyData *k = keyData(key);
    if (!k || (size && !data))
        return fail(EINVAL);
    RegValue v;
    v.name = name ? name : "";
    v.type = type;
    v.data.assign((const char *)data, size);
    if (type == REG_SZ)
        v.data = v.data.c_str();  // the stored text ends at its terminator
    k->values[lower(v.name)] = v;
    return ERROR_SUCCESS;
}
LONG RegDeleteValueA(HKEY key, const char *name)
{
    RegKeyData *k = keyData(key);
    if (!k)
        return fail(EINVAL);
    if (!k->values.erase(lower(name ? name : "")))
        return fail(ENOENT);
    return ERROR_SUCCESS;
}
LONG RegCloseKey(HKEY key)
{
    if (key && !isRootKey(key))
        delete key;
    return ERROR_SUCCESS;
}
LONG RegSaveKeyA(HKEY root, const char *, void *)
{
    if (!root)
        return fail(EINVAL);
    RegRoot &r = rootData(root->root);
    std::string file = winapi::registryFile(root);
    std::string dir = file.substr(0, file.rfind('/'));
    mkdir(dir.c_str(), 0700);
    std::string tmp = file + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0)
        return fail((DWORD)errno);
    std::string text;
    for (auto &[lp, k] : r.keys) {
        if (lp.empty() && k.values.empty())
            continue;
        text += "key " + escape(k.path) + "\n";
        for (auto &[ln, v] : k.values)
            text += "value " + escape(v.name) + " " + std::to_string(v.type) + " " + escape(v.data) + "\n";
    }
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && fsync(fd) == 0;
    int err = errno;
    close(fd);
    if (ok && rename(name.data(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(name.data());
        return fail((DWORD)err);
    }
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------- application profile
// Entries live under the current user's root, in the key
// Software, registry key, application name, section; each write saves the
// root's file.
static std::string profileKey(const CWinApp *app, const char *section)
{
    std::string p = "Software";
    if (!app->m_pszRegistryKey.IsEmpty())
        p += std::string("\\") + app->m_pszRegistryKey.c_str();
    p += std::string("\\") + (app->m_pszAppName.IsEmpty() ? "winapp" : app->m_pszAppName.c_str());
    return p + "\\" + (section ? section : "");
}
static bool profileRead(const CWinApp *app, const char *section, const char *entry, DWORD &type, std::string &out)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, profileKey(app, section).c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    bool ok = RegQueryValueExA(k, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        std::vector<BYTE> buf(size + 1);
        ok = RegQueryValueExA(k, entry, nullptr, &type, buf.data(), &size) == ERROR_SUCCESS;
        out.assign((const char *)buf.data(), type == REG_SZ && size ? size - 1 : size);
    }
    RegCloseKey(k);
    return ok;
}
static BOOL profileWrite(const CWinApp *app, const char *section, const char *entry, DWORD type, const void *data,
                         DWORD size)
{
    HKEY k;
    if (RegCreateKeyA(HKEY_CURRENT_USER, profileKey(app, section).c_str(), &k) != ERROR_SUCCESS)
        return FALSE;
    LONG r = data ? RegSetValueExA(k, entry, 0, type, (const BYTE *)data, size) : RegDeleteValueA(k, entry);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS && data)
        return FALSE;
    return RegSaveKeyA(HKEY_CURRENT_USER, nullptr, nullptr) == ERROR_SUCCESS;
}
CString CWinApp::GetProfileString(const char *s, const char *e, const char *def)
{
    DWORD type;
    std::string v;
    if (profileRead(this, s, e, type, v) && type == REG_SZ)
        return CString(v);
    return CString(def);
}
BOOL CWinApp::WriteProfileString(const char *s, const char *e, const char *v)
{
    return profileWrite(this, s, e, REG_SZ, v, v ? (DWORD)strlen(v) + 1 : 0);
}
UINT CWinApp::GetProfileInt(const char *s, const char *e, int def)
{
    DWORD type;
    std::string v;
    if (profileRead(this, s, e, type, v) && type == REG_DWORD && v.size() == 4) {
        uint32_t n;
        memcpy(&n, v.data(), 4);
        return n;
    }
    return (UINT)def;
}
BOOL CWinApp::GetProfileBinary(const char *s, const char *e, std::string &out)
{
    DWORD type;
    return profileRead(this, s, e, type, out) && type == REG_BINARY;
}
BOOL CWinApp::WriteProfileBinary(const char *s, const char *e, const void *data, UINT size)
{
    return profileWrite(this, s, e, REG_BINARY, data, size);
}
BOOL CWinApp::WriteProfileInt(const char *s, const char *e, int value)
{
    uint32_t n = (uint32_t)value;
    return profileWrite(this, s, e, REG_DWORD, &n, 4);
}

// ---------------------------------------------------------------- processes
namespace {
struct ProcRec {
    pid_t pid;
    bool done = false;
    int status = 0;
};
std::vector<pid_t> orphans;  // closed before they ended; reaped later
void reapOrphans()
{
    for (size_t i = 0; i < orphans.size();) {
        if (waitpid(orphans[i], nullptr, WNOHANG) != 0)
            orphans.erase(orphans.begin() + (long)i);
        else
            i++;
    }
}
}  // namespace

std::vector<std::string> winapi::splitCommandLine(const char *line)
{
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (const char *p = line ? line : ""; *p; p++) {
        if (*p == '\\' && p[1] == '"') {
            cur += '"';
            p++;
            inWord = true;
        } else if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (inWord)
                words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += *p;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(cur);
    return words;
}

BOOL CreateProcessA(const char *application, const char *commandLine, void *, void *, BOOL, DWORD, void *,
                    const char *directory, STARTUPINFO *, PROCESS_INFORMATION *info)
{
    reapOrphans();
    std::vector<std::string> words = winapi::splitCommandLine(commandLine);
    if (application && *application)
        words.insert(words.begin(), application);
    if (words.empty()) {
        SetLastError(EINVAL);
        return FALSE;
    }
    if (directory && *directory) {
        struct stat st;
        if (stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastErrorText(ENOTDIR, std::string("no such directory: ") + directory);
            return FALSE;
        }
    }
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (directory && *directory)
        posix_spawn_file_actions_addchdir_np(&fa, directory);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        SetLastError((DWORD)rc);
        return FALSE;
    }
    if (info) {
        info->hProcess = new ProcRec {pid};
        info->hThread = nullptr;  // the main thread is the process here
        info->dwProcessId = (DWORD)pid;
        info->dwThreadId = (DWORD)pid;
    } else {
        orphans.push_back(pid);
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms)
{
    auto *p = (ProcRec *)h;
    if (!p)
        return WAIT_FAILED;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    while (!p->done) {
        pid_t r = waitpid(p->pid, &p->status, ms == INFINITE ? 0 : WNOHANG);
        if (r == p->pid || (r < 0 && errno != EINTR)) {
            p->done = true;
            break;
        }
        if (ms != INFINITE) {
            if (std::chrono::steady_clock::now() >= until)
                return WAIT_TIMEOUT;
            usleep(2000);
        }
    }
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE h)
{
    auto *p = (ProcRec *)h;
    if (!p)
        return FALSE;
    if (!p->done)
        orphans.push_back(p->pid);
    delete p;
    reapOrphans();
    return TRUE;
}

// ---------------------------------------------------------------- libraries
namespace {
struct BuiltinModule {
    const char *name;
    std::vector<std::pair<const char *, FARPROC>> procs;
};
BuiltinModule winmm {"WINMM.DLL", {{"PlaySoundA", (FARPROC)PlaySoundA}}};
BuiltinModule *builtins[] = {&winmm};

bool endsWithDll(const std::string &s)
{
    return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".dll") == 0;
}
bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string winapi::libraryPathFor(const char *name)
{
    std::string n = name ? name : "";
    if (n.empty() || exists(n) || !endsWithDll(n))
        return n;
    size_t slash = n.rfind('/');
    std::string dir = slash == std::string::npos ? "" : n.substr(0, slash + 1);
    std::string stem = n.substr(dir.size(), n.size() - dir.size() - 4);
    for (const std::string &s : {stem, lower(stem)}) {
        std::string cand = dir + "lib" + s + ".so";
        if (exists(cand))
            return cand.find('/') == std::string::npos ? "./" + cand : cand;
    }
    if (char *found = dynlkPathFind(lower(stem).c_str())) {
        std::string r = found;
        free(found);
        return r;
    }
    return n;
}

HMODULE AfxLoadLibrary(const char *name)
{
    for (BuiltinModule *b : builtins)
        if (name && strcasecmp(name, b->name) == 0)
            return b;
    std::string path = winapi::libraryPathFor(name);
    if (path.empty()) {
        SetLastError(EINVAL);
        return nullptr;
    }
    // a plain name that is a file here is opened as a file, not searched for
    if (path.find('/') == std::string::npos && exists(path))
        path = "./" + path;
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        SetLastErrorText(ENOENT, e ? e : "cannot load library");
    }
    return h;
}

static BuiltinModule *builtinOf(HMODULE m)
{
    for (BuiltinModule *b : builtins)
        if (m == b)
            return b;
    return nullptr;
}
BOOL AfxFreeLibrary(HMODULE m)
{
    if (!m)
        return FALSE;
    return builtinOf(m) ? TRUE : dlclose(m) == 0;
}
FARPROC GetProcAddress(HMODULE m, const char *name)
{
    if (!m || !name)
        return nullptr;
    if (BuiltinModule *b = builtinOf(m)) {
        for (auto &[n, p] : b->procs)
            if (!strcmp(n, name))
                return p;
        SetLastErrorText(ENOENT, std::string("no function ") + name + " in " + b->name);
        return nullptr;
    }
    dlerror();
    void *p = dlsym(m, name);
    if (!p) {
        const char *e = dlerror();
        SetLastErrorText(ENOENT, e ? e : "symbol not found");
    }
    return (FARPROC)p;
}

// ---------------------------------------------------------------- sounds
namespace {
int discarded = 0, beepCount = 0;
std::mutex soundLock;
struct Wave {
    unsigned channels = 0, rate = 0, bits = 0;
    std::string samples;
};
uint32_t le32(const char *p)
{
    const auto *b = (const unsigned char *)p;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
uint16_t le16(const char *p)
{
    const auto *b = (const unsigned char *)p;
    return (uint16_t)(b[0] | b[1] << 8);
}
// A RIFF/WAVE file with a PCM format chunk and a data chunk, each chunk's
// size checked against what is left of the file.
bool readWave(const char *path, Wave &w)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (f.size() < 12 || f.compare(0, 4, "RIFF") || f.compare(8, 4, "WAVE"))
        return false;
    bool fmt = false, data = false;
    for (size_t pos = 12; pos + 8 <= f.size();) {
        uint64_t len = le32(&f[pos + 4]);
        if (pos + 8 + len > f.size())
            len = f.size() - pos - 8;  // a short last chunk plays what is there
        if (!f.compare(pos, 4, "fmt ") && len >= 16) {
            if (le16(&f[pos + 8]) != 1)
                return false;  // compressed samples are not played
            w.channels = le16(&f[pos + 10]);
            w.rate = le32(&f[pos + 12]);
            w.bits = le16(&f[pos + 22]);
            fmt = true;
        } else if (!f.compare(pos, 4, "data")) {
            w.samples = f.substr(pos + 8, len);
            data = true;
        }
        pos += 8 + len + (len & 1);
    }
    return fmt && data && w.channels >= 1 && w.channels <= 8 && w.rate >= 1000 && w.rate <= 192000 &&
           (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32);
}
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
enum class Open { ok, none, busy };
Open openDevice(snd_pcm_t **pcm)
{
    snd_lib_error_set_handler(quietAlsa);
    int rc = snd_pcm_open(pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc == -EBUSY || rc == -EAGAIN)
        return Open::busy;
    if (rc < 0)
        return Open::none;
    snd_pcm_nonblock(*pcm, 0);
    return Open::ok;
}
void play(snd_pcm_t *pcm, const Wave &w)
{
    snd_pcm_format_t fmt = w.bits == 8    ? SND_PCM_FORMAT_U8
                           : w.bits == 16 ? SND_PCM_FORMAT_S16_LE
                           : w.bits == 24 ? SND_PCM_FORMAT_S24_3LE
                                          : SND_PCM_FORMAT_S32_LE;
    if (snd_pcm_set_params(pcm, fmt, SND_PCM_ACCESS_RW_INTERLEAVED, w.channels, w.rate, 1, 500000) == 0) {
        size_t frame = w.channels * (w.bits / 8);
        snd_pcm_uframes_t frames = w.samples.size() / frame;
        const char *p = w.samples.data();
        while (frames > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, p, frames);
            if (n < 0 && snd_pcm_recover(pcm, (int)n, 1) < 0)
                break;
            if (n > 0) {
                frames -= (snd_pcm_uframes_t)n;
                p += (size_t)n * frame;
            }
        }
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}
}  // namespace

BOOL PlaySoundA(const char *sound, HMODULE, DWORD flags)
{
    Wave w;
    if (!sound || !readWave(sound, w)) {
        SetLastError(sound && access(sound, R_OK) != 0 ? ENOENT : EINVAL);
        return FALSE;
    }
    snd_pcm_t *pcm = nullptr;
    Open o = openDevice(&pcm);
    if (o == Open::busy && (flags & SND_NOWAIT)) {
        SetLastError(EBUSY);
        return FALSE;
    }
    if (o != Open::ok) {
        std::lock_guard<std::mutex> g(soundLock);
        discarded++;
        return TRUE;
    }
    if (flags & SND_ASYNC)
        std::thread([pcm, w] { play(pcm, w); }).detach();
    else
        play(pcm, w);
    return TRUE;
}
int winapi::soundsDiscarded()
{
    std::lock_guard<std::mutex> g(soundLock);
    return discarded;
}

// ---------------------------------------------------------------- display
void MessageBeep(UINT)
{
    if (!winapi::detail::haveDisplay())
        return;
    winapi::detail::ringBell();
    beepCount++;
}
int winapi::beeps() { return beepCount; }
std::string winapi::serverVendor()
{
    return winapi::detail::displayVendor();
}
