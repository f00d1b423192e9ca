// What the tests that compare a real tree's load with universal-ctags
// share: which files of a tree the engine reads, which of their lines the
// engine's preprocessor keeps, and the fields of ctags' JSON output.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corpus {

// Where Debian's googletest package installs the sources.
extern const std::string kGoogletest;

// The directories the engine is given and the include paths.
struct Tree {
    std::vector<std::string> dirs;
    std::vector<std::string> includes;
};

// googletest's library sources (its samples, tests and build files left
// out); dirs is empty when the package is not installed.
Tree googletest_tree();

// Every directory under root (root too) holding a ".cc", ".cpp" or ".h"
// file, in name order, leaving out directories named in `skip`; the
// directories named "include" on the way go to `includes` when given.
void source_dirs(const std::string &root, const std::set<std::string> &skip, std::vector<std::string> &out,
                 std::vector<std::string> *includes = nullptr);

// The ".cc", ".cpp" and ".h" files of the directories (not recursing).
std::vector<std::string> source_files(const std::vector<std::string> &dirs);

std::string real_path(const std::string &p);

// The innermost class of a scope, without template arguments.
std::string last_scope(std::string scope);

// A field of one line of ctags' JSON output ("" when absent).
std::string json_field(const std::string &line, const std::string &key);

// A quoted field of one line of g++'s call graph file (-fcallgraph-info):
// `key: "value"` ("" when absent).
std::string graph_field(const std::string &line, const std::string &key);

// The host compiler's own macros (what "g++ -dM -E" predefines, each
// "NAME=VALUE", the object-like ones): the project's macros of a user who
// builds with it, as they enter them in the project's settings.
std::vector<std::string> host_macros();
// The same as a "set_ks_macros" payload: "NAME=VALUE;" each.
std::string macros_payload(const std::vector<std::string> &macros);

// The lines of each file (by real path) that the preprocessor keeps when
// the files are read as the engine reads them: the engine's own
// predefinitions ("__cplusplus" 1) and the project's macros, headers found
// nowhere read as empty.
using Lines = std::map<std::string, std::set<int>>;
Lines compiled_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                     const std::vector<std::string> &macros = {});
// The same with the lines of the "#define"s the preprocessor takes (so
// that a macro's tag is kept when its definition is).
Lines compiled_and_defined_lines(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                                 const std::vector<std::string> &macros = {});

// What the preprocessor makes of each line of the files (by real path),
// the lines it keeps only: a name a macro call defines is in it.
using Texts = std::map<std::string, std::map<int, std::string>>;

// The files of a tree built on a large library (Qt's headers): the
// preprocessor reads the library's headers once, for the macros they
// define, and then each file with every header of the library read as
// empty and those macros given first; the lines it keeps, and their texts
// in `texts` when given. What a file's conditionals test is the library's
// macros, which every file sees alike (the engine reads the headers for
// each file).
Lines compiled_lines_on_library(const std::vector<std::string> &files, const std::vector<std::string> &includes,
                                const std::vector<std::string> &macros, const std::vector<std::string> &library_headers,
                                Texts *texts = nullptr);

// True when a tag line of ctags' JSON output lies on a kept line.
bool kept(const Lines &compiled, const std::string &tag_line);

// One line of a reviewed-differences file: "<key> | <what> | <why>" (what
// and why empty when the line lacks them), and its number in the file.
struct ReviewedLine {
    int number = 0;
    std::string text, key, what, why;
    // Whether why starts with one of the kinds ("fault: ", ...) and says
    // something after it.
    bool explained(const std::vector<std::string> &kinds) const;
};

// The lines of a reviewed-differences file that are neither blank nor
// comments ("#").
std::vector<ReviewedLine> reviewed_lines(const std::string &text);

}  // namespace corpus
