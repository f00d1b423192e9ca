#include "navmain/projectopen.h"
#include "navmain/projectnames.h"

#include <model/apdi.h>
#include <prefs/projectfile.h>

namespace {
// A list as the engine link takes it: texts ended by a null pointer, the
// texts kept alive by the list itself.
class CList {
public:
    explicit CList(TextList texts) : texts_(std::move(texts))
    {
        for (std::string &t : texts_)
            pointers_.push_back(t.data());
        pointers_.push_back(nullptr);
    }
    char **get() { return pointers_.data(); }

private:
    TextList texts_;
    std::vector<char *> pointers_;
};

// The items that may go to the engine; the others named with their reason.
TextList sendable(const TextList &items, std::vector<std::string> *problems)
{
    TextList out;
    for (const std::string &item : items) {
        std::string problem = project_directory_problem(item);
        if (problem.empty())
            out.push_back(item);
        else if (problems)
            problems->push_back(problem);
    }
    return out;
}
}  // namespace

int open_project_file(API &api, const char *project_file, const char *engine_directory, void (*on_opened)(),
                      std::vector<std::string> *problems)
{
    ProjectFile file(project_file);
    ProjectParseSettings s = file.settings();
    CList directories(sendable(file.entries(ProjectFile::kDirectories), problems));
    CList includes(sendable(file.entries(ProjectFile::kIncludePaths), problems));
    CList macros(s.macros), extensions(s.source_extensions), clinkage(s.clinkage_extensions);
    return api.OpenProject(project_file, engine_directory, directories.get(), includes.get(), macros.get(),
                           extensions.get(), s.build_call_tree, s.verbose, s.cache_headers, s.cache_memory.data(),
                           s.check_macro_changes, s.clinkage, clinkage.get(), on_opened);
}
