/*
 * Keeps text as an owned, zero-ended byte buffer with its length, and converts it to wide
 * characters only when asked. puts and concat swap in a new buffer and drop the wide copy, so getw
 * converts again after a change. The path and file classes work through the same text: the current
 * directory is read into it, and whole files are read into it or replaced from it.
 */
#include "views/vstring.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

V_DEFINE_CLASS(VString, VObject)

VString::VString() = default;
VString::VString(const char *text) { puts(text); }
VString::VString(const wchar_t *wide) { putw(wide); }
VString::VString(const VString &other) : VObject() { puts(other.text_); }

VString &VString::operator=(const VString &other)
{
    if (this != &other)
        puts(other.text_);
    return *this;
}

VString &VString::operator=(const char *text)
{
    puts(text);
    return *this;
}

VString::~VString()
{
    delete[] text_;
    delete[] wide_;
}

void VString::invalidateWide()
{
    delete[] wide_;
    wide_ = nullptr;
}

void VString::puts(const char *text)
{
    // Given its own buffer the string is unchanged. Otherwise the copy is made before the old
    // buffer is freed, so text may also point inside the current contents.
    if (text == text_)
        return;
    size_t n = text ? strlen(text) : 0;
    char *copy = new char[n + 1];
    if (n)
        memcpy(copy, text, n);
    copy[n] = 0;
    delete[] text_;
    text_ = copy;
    len_ = n;
    invalidateWide();
}

VString &VString::concat(const char *text)
{
    size_t n = text ? strlen(text) : 0;
    // Both parts are copied before the old buffer is freed, so a string can be added to itself:
    // "ab" takes 2 + 2 + 1 bytes and becomes "abab".
    char *copy = new char[len_ + n + 1];
    if (len_)
        memcpy(copy, text_, len_);
    if (n)
        memcpy(copy + len_, text, n);
    copy[len_ + n] = 0;
    delete[] text_;
    text_ = copy;
    len_ += n;
    invalidateWide();
    return *this;
}

int VString::compare(const char *other) const { return strcmp(gets(), other ? other : ""); }

bool VString::isEqual(const VObject *other) const
{
    return other && other->isA(&VStringCls) && compare(static_cast<const VString *>(other)->gets()) == 0;
}

unsigned long VString::hash() const
{
    // Empty text gives 5381 and "a" gives 5381 * 33 + 97 = 177670. The cast keeps bytes above 127
    // positive where char is signed.
    unsigned long h = 5381;
    for (const char *p = gets(); *p; p++)
        h = h * 33 + static_cast<unsigned char>(*p);
    return h;
}

const wchar_t *VString::getw() const
{
    if (!wide_) {
        // One wide character per byte at most; convert piecewise so an
        // invalid sequence ends the text instead of losing all of it.
        wide_ = new wchar_t[len_ + 1];
        mbstate_t st{};
        const char *p = gets();
        size_t left = len_, n = 0;
        while (left) {
            wchar_t wc;
            size_t r = mbrtowc(&wc, p, left, &st);
            if (r == (size_t)-1 || r == (size_t)-2 || r == 0)
                break;
            wide_[n++] = wc;
            p += r;
            left -= r;
        }
        wide_[n] = 0;
    }
    return wide_;
}

size_t VString::sizeOfWide() const { return wcslen(getw()); }

void VString::putw(const wchar_t *wide)
{
    if (!wide) {
        puts(nullptr);
        return;
    }
    size_t n = wcslen(wide);
    // MB_LEN_MAX bounds what one character can take in any locale. A character the locale cannot
    // express ends the text there.
    char *buf = new char[n * MB_LEN_MAX + 1];
    mbstate_t st{};
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        size_t r = wcrtomb(buf + out, wide[i], &st);
        if (r == (size_t)-1)
            break;
        out += r;
    }
    buf[out] = 0;
    puts(buf);
    delete[] buf;
}

V_DEFINE_CLASS(VPathString, VString)
V_DEFINE_CLASS(VFile, VObject)

VPathString &VPathString::asCurrent()
{
    std::vector<char> buf(4096);
    // ERANGE means the path did not fit, so the buffer doubles, 4096 to 8192 and on; another error
    // ends the loop.
    while (!getcwd(buf.data(), buf.size()) && errno == ERANGE)
        buf.resize(buf.size() * 2);
    puts(buf[0] ? buf.data() : "");
    return *this;
}

bool VPathString::setCurrent() const { return !empty() && chdir(gets()) == 0; }

bool VFile::exists() const
{
    struct stat st;
    return stat(path_.gets(), &st) == 0 && S_ISREG(st.st_mode);
}

bool VFile::read(VString &into) const
{
    std::ifstream in(path_.gets(), std::ios::binary);
    // A directory may open as a stream, so exists() also asks for a regular file. On failure the
    // target keeps its text.
    if (!in || !exists())
        return false;
    std::stringstream all;
    all << in.rdbuf();
    into.puts(all.str().c_str());
    return true;
}

bool VFile::write(const char *text) const
{
    // The temporary file lies beside the target, so rename stays within one file system and
    // readers find either the old contents or the new.
    std::string tmp = std::string(path_.gets()) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    size_t len = text ? strlen(text) : 0, done = 0;
    while (done < len) {
        ssize_t n = ::write(fd, text + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // mkstemp makes the file readable by its owner alone; this opens it to other readers before it
    // takes the final name.
    bool ok = done == len && fchmod(fd, 0644) == 0;
    // close stands first in the test so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path_.gets()) == 0)
        return true;
    unlink(tmp.c_str());
    return false;
}
