// Owned texts: VString keeps its own copy of a char text and, on request,
// its wide form converted through the current locale (so EUC-JP texts in a
// Japanese locale become the right wide characters).
#pragma once

#include "views/vobject.h"

#include <cstddef>
#include <cwchar>

class VString : public VObject {
    V_DECLARE_CLASS(VString)
public:
    VString();
    VString(const char *text);
    VString(const wchar_t *wide);
    VString(const VString &other);
    VString &operator=(const VString &other);
    VString &operator=(const char *text);
    ~VString() override;

    const char *gets() const { return text_ ? text_ : ""; }
    operator const char *() const { return gets(); }
    // Replaces the text with a copy of `text` (null empties it).
    void puts(const char *text);
    // Appends a copy.
    VString &concat(const char *text);
    size_t size() const { return len_; }
    bool empty() const { return len_ == 0; }
    int compare(const char *other) const;
    bool isEqual(const VObject *other) const override;
    unsigned long hash() const override;

    // Wide forms: the text converted through the current locale. A byte
    // sequence that the locale cannot convert ends the wide text there.
    const wchar_t *getw() const;
    void putw(const wchar_t *wide);
    size_t sizeOfWide() const;

private:
    void invalidateWide();
    char *text_ = nullptr;
    size_t len_ = 0;
    mutable wchar_t *wide_ = nullptr;
};

// A path, and the process's working directory.
class VPathString : public VString {
    V_DECLARE_CLASS(VPathString)
public:
    VPathString() = default;
    VPathString(const char *path) : VString(path) {}
    // Takes the working directory as its text.
    VPathString &asCurrent();
    // Makes its text the working directory; false (errno set) when it
    // cannot be.
    bool setCurrent() const;
};

// A file read or written whole.
class VFile : public VObject {
    V_DECLARE_CLASS(VFile)
public:
    VFile() = default;
    explicit VFile(const char *path) : path_(path) {}
    const char *path() const { return path_.gets(); }
    bool exists() const;
    // The whole file into `into`; false when it cannot be read (into
    // keeps what it held).
    bool read(VString &into) const;
    // Replaces the file with `text` (written beside it and renamed over).
    bool write(const char *text) const;

private:
    VString path_;
};

extern VClass VStringCls, VPathStringCls, VFileCls;
