// Find in files: the navigator names a pattern and source files; every
// line of those files that holds the pattern (exact case, the engine's own
// matcher) becomes one record in the transfer file. Lines are read whole,
// whatever their length, so that a hit's number is the line's number in
// the file (as grep -n gives it). The pattern may be of any length; one the
// matcher cannot read is answered with an error that says why.
#include "dbrequests.h"

#include "engine.h"
#include "progrecords.h"
#include "regexpr.h"
#include "replytable.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace dbreq;

namespace {

struct Rematch {
    Rematch(SourceFile *f, const char *t, int l) : file(f), text(t), line(l) {}
    void format(Obuff *out, unsigned long id) const
    {
        out->store("%lx;%lx;%d;%06d;", id, file->id, line, int(text.size()));
        out->store("%s;", text.c_str());
    }
    SourceFile *file;
    std::string text;
    int line;
};

class Rematcher {
public:
    Rematcher(const std::vector<std::string> &ids, const std::string &pattern)
    {
        for (const std::string &id : ids)
            if (auto *f = recordids::find_as<SourceFile>(id.c_str(), RecordKind::SourceFile))
                filesD.push_back(f);
        set_re(1, 0, pattern);
    }
    ~Rematcher()
    {
        if (currentD)
            currentD->close();
        free(bufferD);
    }
    Rematcher(const Rematcher &) = delete;
    Rematcher &operator=(const Rematcher &) = delete;

    void set_re(int case_sensitive, int whole_word, const std::string &pattern)
    {
        textD = case_sensitive ? "\\o" : "\\O";
        textD += whole_word ? "\\<" + pattern + "\\>" : pattern;
    }

    void match()
    {
        first_file();
        while (get_line())
            process_line();
    }

    void format(Obuff *out) const
    {
        unsigned long id = 0;
        for (const Rematch &m : matchesD)
            m.format(out, ++id);
        out->store("0");
    }

private:
    bool open_from(size_t index)
    {
        for (indexD = index; indexD < filesD.size(); ++indexD)
            if (filesD[indexD]->open() && filesD[indexD]->stream) {
                currentD = filesD[indexD];
                return true;
            }
        currentD = nullptr;
        return false;
    }
    void first_file()
    {
        lineD = 0;
        open_from(0);
    }
    void next_file()
    {
        if (currentD)
            currentD->close();
        lineD = 0;
        open_from(indexD + 1);
    }
    bool get_file_line()
    {
        if (!currentD)
            return false;
        ssize_t n = getline(&bufferD, &capacityD, currentD->stream);
        if (n < 0)
            return false;
        ++lineD;
        if (n && bufferD[n - 1] == '\n')
            bufferD[--n] = 0;
        return true;
    }
    bool get_line()
    {
        while (!get_file_line()) {
            if (!currentD)
                return false;
            next_file();
        }
        return true;
    }
    void process_line()
    {
        kstrn::Regexpr re(textD.c_str(), bufferD, 0xFF);
        if (re.find_first()) {
            // The text up to the end of the line the matcher saw.
            std::string text(bufferD);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            matchesD.emplace_back(currentD, text.c_str(), lineD);
        }
    }

    std::vector<SourceFile *> filesD;
    std::vector<Rematch> matchesD;
    SourceFile *currentD = nullptr;
    size_t indexD = 0;
    int lineD = 0;
    char *bufferD = nullptr;
    size_t capacityD = 0;
    std::string textD;
};

}  // namespace

void database_requests::grep_files()
{
    ensure_tables();
    std::vector<std::string> items;
    if (!input_items(xdp->request, &items) || items.size() < 2) {
        if (items.size() < 2)
            report_fault("grep", __LINE__, "grep request without length and pattern");
        fail(MM_TransmissionError);
        return;
    }
    size_t wanted = size_t(strtoul(items[0].c_str(), nullptr, 10));
    std::string pattern = items[1];
    size_t next = 2;
    while (pattern.size() < wanted && next < items.size())
        pattern += ";" + items[next++];
    if (pattern.size() != wanted) {
        report_fault("grep", __LINE__, "pattern of %zu characters where %zu were announced", pattern.size(), wanted);
        fail(MM_TransmissionError);
        return;
    }
    if (const char *why = kstrn::Regexpr::fault(pattern.c_str())) {
        report_fault("grep", __LINE__, "invalid pattern %s: %s", pattern.c_str(), why);
        GString format("Invalid pattern %1#s: %2#s.");
        control->error(&format, pattern.c_str(), why);
        return;
    }
    std::vector<std::string> ids(items.begin() + long(next), items.end());
    Rematcher matcher(ids, pattern);
    matcher.match();
    bulk(reply_number("files_grepped"), [&](Obuff *out) { matcher.format(out); });
}
