#include "listreply.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int Osbuff::store(const char *format, ...)
{
    // Formats into the spare room first; only a record longer than that is
    // formatted a second time.
    size_t at = textD.size();
    size_t room = std::max<size_t>(256, std::min<size_t>(1024, textD.capacity() - at));
    textD.resize(at + room);
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = vsnprintf(&textD[at], room, format, ap);
    va_end(ap);
    if (n >= 0 && size_t(n) >= room) {
        textD.resize(at + size_t(n) + 1);
        vsnprintf(&textD[at], size_t(n) + 1, format, again);
    }
    va_end(again);
    textD.resize(at + size_t(n < 0 ? 0 : n));
    return n < 0 ? 0 : n;
}

void BatchedOut::flush()
{
    if (!batchD || batchD->text().empty())
        return;
    const std::string &t = batchD->text();
    // Records never hold NUL, so one "%s" passes the piece whole.
    targetD->store("%s", t.c_str());
    batchD->set_position(0);
}

int Osbuff::store(const GString *format, ...)
{
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    textD.append(static_cast<const char *>(g.data()), size_t(g.bytes()));
    return int(g.bytes());
}

int Osbuff::store_at(unsigned long position, const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0 || size_t(n) >= sizeof text || position + size_t(n) > textD.size())
        return 0;
    memcpy(&textD[position], text, size_t(n));
    return n;
}

void Osbuff::start_lp()
{
    lpD = textD.size();
    textD.append(7, ' ');
}

void Osbuff::end_lp()
{
    if (lpD == std::string::npos)
        return;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%06d;", int(textD.size() - lpD - 7));
    memcpy(&textD[lpD], prefix, 7);
    lpD = std::string::npos;
}

long write_list_reply(char *payload, size_t limit, const char *transfer_path,
                      const std::function<void(Obuff *)> &write)
{
    Osbuff list;
    write(&list);
    const std::string &text = list.text();
    if (text.size() + 1 <= limit) {
        memcpy(payload, text.c_str(), text.size() + 1);
        return long(text.size());
    }
    payload[0] = 0;
    int fd = transfer_path ? open(transfer_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    if (!ok) {
        report_fault("database", __LINE__, "Failed to open %s", transfer_path ? transfer_path : "");
        return -1;
    }
    int n = snprintf(payload, limit, "@%s", transfer_path);
    if (n < 0 || size_t(n) >= limit) {
        payload[0] = 0;
        report_fault("database", __LINE__, "transfer path %s too long for the reply", transfer_path);
        return -1;
    }
    return n;
}
