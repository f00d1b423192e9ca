#include "navbase/config.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"
#include "navbase/pathlist.h"
#include "navbase/strutil.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char kSplitOver[] = "split over ";
constexpr size_t kSplitOverLength = sizeof kSplitOver - 1;
// Long values are written in pieces of this many characters.
constexpr int kConfigPiece = 4094;

// One line of a profile, however long. A hand-edited file may hold a value
// longer than the pieces this store writes; cutting it at a fixed length
// would lose the rest silently, and the next save would make the loss
// permanent.
class LineReader
{
public:
    explicit LineReader(FILE *f) : f_(f) {}
    ~LineReader() { free(buffer_); }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    // The next line without its end, or null at the end of the file.
    char *next()
    {
        ssize_t n = getline(&buffer_, &capacity_, f_);
        if (n < 0)
            return nullptr;
        while (n > 0 && (buffer_[n - 1] == '\n' || buffer_[n - 1] == '\r'))
            buffer_[--n] = 0;
        return buffer_;
    }

private:
    FILE *f_;
    char *buffer_ = nullptr;
    size_t capacity_ = 0;
};
}  // namespace

ConfigPair::ConfigPair(const char *key, const char *value) : key_(lstrdup(key)), value_(lstrdup(value)) {}

ConfigPair::~ConfigPair()
{
    delete[] key_;
    delete[] value_;
}

int ConfigPair::match(const char *key) const { return strcmp(key_, key) == 0; }

void ConfigPair::set_value(const char *value)
{
    delete[] value_;
    value_ = lstrdup(value);
}

Config::Config(const char *path, const char *filename)
{
    const char *found = nullptr;
    FILE *f = lfpathopen(path ? path : "", filename, &found, "r");
    if (!f)
        return;
    LineReader lines(f);
    while (char *line = lines.next()) {
        char *eq = strchr(line, '=');
        if (!eq)
            continue;
        *eq = 0;
        std::unique_ptr<char[]> key(new char[strlen(line) + 1]);
        std::unique_ptr<char[]> value(new char[strlen(eq + 1) + 1]);
        top_n_tail_whitespace(line, key.get());
        top_n_tail_whitespace(eq + 1, value.get());
        if (strncmp(value.get(), kSplitOver, kSplitOverLength) == 0) {
            // A long value: its pieces follow on the next lines.
            long pieces = strtol(value.get() + kSplitOverLength, nullptr, 10);
            std::string joined;
            char *piece;
            for (long i = 0; i < pieces && (piece = lines.next()); i++) {
                std::unique_ptr<char[]> trimmed(new char[strlen(piece) + 1]);
                top_n_tail_whitespace(piece, trimmed.get());
                joined += trimmed.get();
            }
            append(new ConfigPair(key.get(), joined.c_str()));
            continue;
        }
        append(new ConfigPair(key.get(), value.get()));
    }
    if (lfclose(f) != 0)
        report_fault("config", __LINE__, "Failed to close %s", filename);
    loaded_ = 1;
}

static ConfigPair *pairAt(Dlist *list)
{
    Dll_item_s *c = list->current();
    return c == list->head() ? nullptr : static_cast<ConfigPair *>(static_cast<Ditem *>(c));
}

const char *Config::match_rest(ConfigPair *pair, const char *key, const char *value)
{
    while (pair) {
        if (pair->match(key)) {
            if (value)
                pair->set_value(value);
            return pair->value();
        }
        next();
        pair = pairAt(this);
    }
    if (value) {
        ConfigPair *p = new ConfigPair(key, value);
        append(p);
        return p->value();
    }
    return nullptr;
}

const char *Config::match_first(const char *key, const char *value)
{
    if (loaded_ != 1)
        return nullptr;
    first();
    return match_rest(pairAt(this), key, value);
}

const char *Config::match_next(const char *key, const char *value)
{
    if (loaded_ != 1)
        return nullptr;
    if (current() != head())
        next();
    return match_rest(pairAt(this), key, value);
}

int Config::match_value(const char *key, const char *value)
{
    const char *v = match(key);
    return v && value && strcmp(v, value) == 0;
}

const char *Config::get_value_at(int i)
{
    int k = 0;
    for (Dll_item_s *p = dll_first(head()); p != head(); p = dll_next(p), k++)
        if (k == i)
            return static_cast<ConfigPair *>(static_cast<Ditem *>(p))->value();
    return nullptr;
}

namespace {
// Where a settings file is written: the file found along the path, and
// through a symbolic link its target, so that the link stays a link.
std::string writeTarget(const char *path, const char *filename)
{
    std::string target = filename;
    const char *found = nullptr;
    if (FILE *f = lfpathopen(path ? path : "", filename, &found, "r")) {
        if (found)
            target = found;
        lfclose(f);
    }
    if (char *real = realpath(target.c_str(), nullptr)) {
        target = real;
        free(real);
    }
    return target;
}

std::string pairText(const ConfigPair *p)
{
    std::string v = p->value();
    std::string out = std::string(p->key()) + " = ";
    if (v.size() < size_t(kConfigPiece))
        return out + v + "\n";
    size_t pieces = (v.size() + kConfigPiece - 1) / kConfigPiece;
    out += std::string(kSplitOver) + std::to_string(pieces) + "\n";
    for (size_t i = 0; i < pieces; i++)
        out += v.substr(i * kConfigPiece, kConfigPiece) + "\n";
    return out;
}
}  // namespace

int Config::write(const char *path, const char *filename)
{
    if (loaded_ != 1)
        return 0;
    // The whole file is written beside the old one and renamed over it, so
    // that a crash or a full disk never leaves half a settings file.
    std::string target = writeTarget(path, filename);
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        loaded_ = 0;
        report_fault("config", __LINE__, "Failed to open %s on path %s (configuration)", filename, path ? path : "");
        return -1;
    }
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    bool ok = true;
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i)) {
        std::string text = pairText(static_cast<ConfigPair *>(static_cast<Ditem *>(i)));
        const char *p = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w <= 0) {
                report_fault("config", __LINE__, "Failed to print to file %s", filename);
                ok = false;
                break;
            }
            p += w;
            left -= size_t(w);
        }
    }
    if (fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        loaded_ = 0;
        report_fault("config", __LINE__, "Failed to open %s on path %s (configuration)", filename, path ? path : "");
        return -1;
    }
    return 0;
}
