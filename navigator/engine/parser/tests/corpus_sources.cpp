// The files of a real tree as the engine reads them, and the lines its
// preprocessor keeps (see corpus_sources.h).
#include "corpus_sources.h"

#include <celvane/testsupport.h>

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace corpus {

using celvane::test::pipeOutput;
using celvane::test::readFile;

const std::string kGoogletest = "/usr/src/googletest";

namespace {

bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

}  // namespace

Tree googletest_tree()
{
    Tree t;
    source_dirs(kGoogletest + "/googletest", {"samples", "test", "cmake", "docs"}, t.dirs);
    t.includes = {kGoogletest + "/googletest/include", kGoogletest + "/googletest"};
    return t;
}

void source_dirs(const std::string &root, const std::set<std::string> &skip, std::vector<std::string> &out,
                 std::vector<std::string> *includes)
{
    DIR *d = opendir(root.c_str());
    if (!d)
        return;
    bool has_source = false;
    std::vector<std::string> subs;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        std::string p = root + "/" + n;
        struct stat st;
        if (stat(p.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!skip.count(n))
                subs.push_back(p);
        } else {
            std::string ext = n.substr(n.rfind('.') + 1);
            has_source |= ext == "cc" || ext == "cpp" || ext == "h";
        }
    }
    closedir(d);
    if (has_source)
        out.push_back(root);
    std::sort(subs.begin(), subs.end());
    for (const std::string &s : subs) {
        if (includes && s.substr(s.rfind('/') + 1) == "include")
            includes->push_back(s);
        source_dirs(s, skip, out, includes);
    }
}

// The innermost class of a scope, without template arguments.
std::string last_scope(std::string scope)
{
    size_t lt = scope.find('<');
    if (lt != std::string::npos)
        scope.erase(lt);
    size_t c = scope.rfind("::");
    return c == std::string::npos ? scope : scope.substr(c + 2);
}

std::string graph_field(const std::string &line, const std::string &key)
{
    size_t at = line.find(key + ": \"");
    if (at == std::string::npos)
        return "";
    at += key.size() + 3;
    return line.substr(at, line.find('"', at) - at);
}

std::string json_field(const std::string &line, const std::string &key)
{
    std::string k = "\"" + key + "\": ";
    size_t at = line.find(k);
    if (at == std::string::npos)
        return "";
    at += k.size();
    if (line[at] != '"') {
        size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    }
    std::string v;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        v += line[i];
    }
    return v;
}

std::vector<std::string> source_files(const std::vector<std::string> &dirs)
{
    std::vector<std::string> out;
    for (const std::string &d : dirs) {
        std::stringstream ls(pipeOutput("ls " + d + "/*.cc " + d + "/*.cpp " + d + "/*.h 2>/dev/null"));
        for (std::string f; std::getline(ls, f);)
            out.push_back(f);
    }
    return out;
}

std::string real_path(const std::string &p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::vector<std::string> host_macros()
{
    std::vector<std::string> out;
    std::stringstream defines(pipeOutput("g++ -dM -E -x c++ /dev/null"));
    for (std::string line; std::getline(defines, line);) {
        if (line.rfind("#define ", 0) != 0)
            continue;
        std::string rest = line.substr(8);
        size_t blank = rest.find(' ');
        std::string name = rest.substr(0, blank), value = blank == std::string::npos ? "1" : rest.substr(blank + 1);
        // Function-like macros are no project macro; a ";" would end the
        // item in the settings request.
        if (name.find('(') != std::string::npos || value.find(';') != std::string::npos)
            continue;
        out.push_back(name + "=" + value);
    }
    return out;
}

std::string macros_payload(const std::vector<std::string> &macros)
{
    std::string out;
    for (const std::string &m : macros)
        out += m + ";";
    return out;
}

// The lines of each file that the preprocessor keeps when the files are
// read as the engine reads them: each file on its own with the include
// directories and the project's macros besides the engine's "__cplusplus"
// 1 and "__STDC__" 1 (with no project macros, no other predefined one), and
// headers found nowhere (the system's) as empty files. gcc's preprocessor
// does the work; what it drops is in "#if" branches not taken, which the
// engine does not see either.
namespace {
Lines preprocessed_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                         const std::vector<std::string> &macros, const char *options,
                         const std::string &prefix = std::string(), Texts *texts = nullptr);
}

Lines compiled_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                     const std::vector<std::string> &macros)
{
    return preprocessed_lines(files, includes, macros, "");
}

Lines compiled_and_defined_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                                 const std::vector<std::string> &macros)
{
    // The preprocessor keeps each definition it takes in its output.
    return preprocessed_lines(files, includes, macros, " -dD");
}

namespace {
// Empty headers for include names found nowhere, in as many directories as
// the names need: "QtWidgets" the file and "QtWidgets/QtWidgets" cannot lie
// in one directory. The preprocessor is given each with -isystem.
class EmptyHeaders {
public:
    EmptyHeaders() { dirs_.emplace_back(std::make_unique<celvane::test::TempDir>()); }
    void add(const std::string &name)
    {
        for (auto &d : dirs_) {
            std::filesystem::path p = d->file(name);
            std::error_code e;
            if (std::filesystem::exists(p, e))
                return;
            std::filesystem::create_directories(p.parent_path(), e);
            if (!e && !std::filesystem::is_directory(p, e)) {
                d->write(name, "");
                return;
            }
        }
        dirs_.emplace_back(std::make_unique<celvane::test::TempDir>());
        add(name);
    }
    std::string options() const
    {
        std::string out;
        for (const auto &d : dirs_)
            out += " -isystem " + d->path();
        return out;
    }
    // Reads a "-M -MG" list: the names written as they are written are the
    // ones found nowhere. Plain names first: a file "QtCore" of an earlier
    // directory is passed over for "QtCore/qmath.h", a directory is not
    // for "QtCore".
    void add_missing(const std::string &deps)
    {
        std::stringstream words(deps);
        std::set<std::pair<size_t, std::string>> names;
        for (std::string word; words >> word;)
            if (word != "\\" && word.back() != ':' && word[0] != '/' && !exists(word))
                names.emplace(std::count(word.begin(), word.end(), '/'), word);
        for (const auto &[slashes, name] : names)
            add(name);
    }
    const celvane::test::TempDir &first() const { return *dirs_.front(); }

private:
    std::vector<std::unique_ptr<celvane::test::TempDir>> dirs_;
};

std::string quoted(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Lines preprocessed_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                         const std::vector<std::string> &macros, const char *options, const std::string &prefix,
                         Texts *texts)
{
    EmptyHeaders empty_headers;
    std::set<std::string> listed;
    for (const std::string &f : files)
        listed.insert(real_path(f));
    std::string dirs;
    for (const std::string &i : includes)
        dirs += " -I" + i;
    // The project's macros as the engine has them; without any, none of
    // the preprocessor's own either.
    std::string defines = macros.empty() ? " -undef" : " -U__STDC_VERSION__";
    for (const std::string &m : macros) {
        size_t eq = m.find('=');
        std::string name = m.substr(0, eq);
        if (name != "__cplusplus" && name != "__STDC__")
            defines += " -D" + quoted(m);
    }
    std::string all;
    for (const std::string &f : files)
        all += " " + f;
    std::string prefix_option;
    if (!prefix.empty())
        prefix_option = " -include " + empty_headers.first().write(".prefix.h", prefix);
    auto gcc = [&] {
        return std::string("gcc -x c -nostdinc") + defines + " -D__cplusplus=1" + prefix_option +
               empty_headers.options() + dirs;
    };
    // Every header the files reach that is found nowhere, as an empty file:
    // the dependency list names them as they are written.
    empty_headers.add_missing(pipeOutput(gcc() + " -M -MG" + all + " 2>/dev/null"));
    Lines kept;
    {
        // One run for all the files: each starts with its own line marker.
        std::stringstream out(pipeOutput(gcc() + " -E" + options + all + " 2>/dev/null"));
        std::string file;
        int at = 0;
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("# ", 0) == 0) {  // # <line> "<file>" <flags>
                size_t q = line.find('"');
                at = atoi(line.c_str() + 2);
                file = real_path(line.substr(q + 1, line.rfind('"') - q - 1));
                continue;
            }
            // A pragma a macro made ("_Pragma") stands on a line of its
            // own, and a line marker follows it.
            if (line.rfind("#pragma", 0) == 0)
                continue;
            if (line.find_first_not_of(" \t") != std::string::npos) {
                kept[file].insert(at);
                // A macro call's expansion may come in several pieces.
                if (texts && listed.count(file))
                    (*texts)[file][at] += line + "\n";
            }
            ++at;
        }
    }
    return kept;
}
}  // namespace

Lines compiled_lines_on_library(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                                const std::vector<std::string> &macros, const std::vector<std::string> &library_headers,
                                Texts *texts)
{
    // The library's macros, as its headers define them with these macros.
    std::string headers;
    for (const std::string &h : library_headers)
        headers += "#include <" + h + ">\n";
    celvane::test::TempDir dir;
    std::string all = dir.write("library.c", headers);
    std::string defines;
    for (const std::string &m : macros) {
        std::string name = m.substr(0, m.find('='));
        if (name != "__cplusplus" && name != "__STDC__")
            defines += " -D" + quoted(m);
    }
    std::string dirs;
    for (const std::string &i : includes)
        dirs += " -I" + i;
    EmptyHeaders empty;
    auto gcc = [&] { return "gcc -x c -nostdinc -U__STDC_VERSION__" + defines + " -D__cplusplus=1" + empty.options() + dirs; };
    empty.add_missing(pipeOutput(gcc() + " -M -MG " + all + " 2>/dev/null"));
    std::string defined = pipeOutput(gcc() + " -dM -E " + all + " 2>/dev/null");
    // The files alone, the library's headers empty and its macros first.
    return preprocessed_lines(files, {}, macros, "", defined, texts);
}

bool kept(const Lines &compiled, const std::string &tag_line)
{
    auto in = compiled.find(real_path(json_field(tag_line, "path")));
    return in != compiled.end() && in->second.count(atoi(json_field(tag_line, "line").c_str()));
}

bool ReviewedLine::explained(const std::vector<std::string> &kinds) const
{
    for (const std::string &k : kinds)
        if (why.rfind(k, 0) == 0 && why.find_first_not_of(' ', k.size()) != std::string::npos)
            return true;
    return false;
}

std::vector<ReviewedLine> reviewed_lines(const std::string &text)
{
    std::vector<ReviewedLine> out;
    std::stringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line[0] == '#')
            continue;
        ReviewedLine r;
        r.number = n;
        r.text = line;
        size_t a = line.find(" | "), b = a == std::string::npos ? a : line.find(" | ", a + 3);
        r.key = line.substr(0, a);
        if (b != std::string::npos) {
            r.what = line.substr(a + 3, b - a - 3);
            r.why = line.substr(b + 3);
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace corpus
