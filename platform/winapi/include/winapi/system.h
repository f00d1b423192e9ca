// System services of the window layer: last-error codes and their texts,
// the registry kept as one file per root under ~/.zorvan/, child processes,
// shared libraries, sounds and a few display queries.
#pragma once

#include "winapi/winapi.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------- errors
// The layer's error codes are the C library's errno values; the text of the
// last error is kept with it, so loader messages reach the caller intact.
DWORD GetLastError();
void SetLastError(DWORD code);
void SetLastErrorText(DWORD code, const std::string &text);
// The text of an error code (the last error's own text when it has one).
std::string FormatErrorText(DWORD code);

// ---------------------------------------------------------------- registry
struct RegKeyRec;
typedef RegKeyRec *HKEY;
extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_USERS;
enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4, KEY_ALL_ACCESS = 0xF003F };
enum : LONG { ERROR_SUCCESS = 0 };
LONG RegOpenKeyExA(HKEY parent, const char *subKey, DWORD options, DWORD access, HKEY *out);
LONG RegCreateKeyA(HKEY parent, const char *subKey, HKEY *out);
LONG RegQueryValueExA(HKEY key, const char *name, DWORD *reserved, DWORD *type, BYTE *data, DWORD *size);
LONG RegSetValueExA(HKEY key, const char *name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char *name);
LONG RegCloseKey(HKEY key);
// Writes the root's file (a temporary file renamed into place, so a failed
// save keeps the old file). The file argument is ignored: each root has its
// own store.
LONG RegSaveKeyA(HKEY root, const char *file, void *security);
namespace winapi {
std::string registryFile(HKEY root);  // where a root is stored
void registryForget();                // drop what was read (tests)
}

// ---------------------------------------------------------------- processes
enum : DWORD {
    STARTF_USESHOWWINDOW = 1, CREATE_NEW_CONSOLE = 0x10, INFINITE = 0xFFFFFFFF, WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFF
};
struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO), dwFlags = 0;
    WORD wShowWindow = SW_SHOWDEFAULT;
};
struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr, hThread = nullptr;
    DWORD dwProcessId = 0, dwThreadId = 0;
};
// Starts the program named by the first word of the command line (found on
// PATH), with the other words as its arguments: no shell sees the line.
// Words are split at blanks; double quotes group, backslash-quote is a quote.
BOOL CreateProcessA(const char *application, const char *commandLine, void *processAttrs, void *threadAttrs,
                    BOOL inheritHandles, DWORD flags, void *environment, const char *directory,
                    STARTUPINFO *startup, PROCESS_INFORMATION *info);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
BOOL CloseHandle(HANDLE h);
namespace winapi {
std::vector<std::string> splitCommandLine(const char *line);
}

// ---------------------------------------------------------------- libraries
typedef void *HMODULE;
typedef void (*FARPROC)();
// Loads a shared library. A name ending in ".dll" (any case) that does not
// exist as given is looked for as "lib<stem>.so" in the same directory and
// then by its stem on the plug-in path. "WINMM.DLL" is built in.
HMODULE AfxLoadLibrary(const char *name);
BOOL AfxFreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char *name);
namespace winapi {
std::string libraryPathFor(const char *name);  // the file AfxLoadLibrary would open
}

// ---------------------------------------------------------------- sounds
enum : DWORD { SND_SYNC = 0, SND_ASYNC = 0x1, SND_NODEFAULT = 0x2, SND_NOWAIT = 0x2000, SND_FILENAME = 0x20000 };
// Plays a RIFF/WAVE file of PCM samples through ALSA's default device; where
// there is no device the sound is checked and discarded. FALSE for a file
// that is missing or not a PCM wave, or a busy device with SND_NOWAIT.
BOOL PlaySoundA(const char *sound, HMODULE module, DWORD flags);
namespace winapi {
std::string serverVendor();  // the X server's vendor, "" without a display
}
