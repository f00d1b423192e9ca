// A whole project load through the engine kstrndb, spoken to as the
// navigator speaks (settings, "load", each progress text released, then
// "loaded"): seconds, files per second, round trips for progress texts and
// the engine's peak memory; the parse alone (the parser bench's figure for
// the same tree, given on the command line) as the reference. Then
// "grep_files" for a word over every file of the project against
// grep -n -F over the same files, in the same run.
//
//   loadbench <kstrndb> <resource dir/> <tree> <parse-alone seconds> [word]
#include "../lib/enginewire.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long peakKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

// A list reply's text: inline, or the transfer file it names.
std::string listOf(const std::string &payload)
{
    if (payload.empty() || payload[0] != '@')
        return payload;
    std::ifstream f(payload.substr(1));
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool ask(enginewire::Engine &e, const std::string &name, const std::string &payload, const std::string &reply,
         std::string *answer = nullptr)
{
    std::string got, text;
    if (!e.send(name, payload) || !e.receive(&got, &text))
        return false;
    if (got != reply) {
        fprintf(stderr, "loadbench: %s answered %s (%s)\n", name.c_str(), got.c_str(), text.c_str());
        return false;
    }
    if (answer)
        *answer = text;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: loadbench <kstrndb> <resource dir/> <tree> <parse-alone seconds> [word]\n");
        return 2;
    }
    std::string tree = fs::absolute(argv[3]);
    double alone = atof(argv[4]);
    std::string word = argc > 5 ? argv[5] : "set3";
    std::vector<std::string> dirs;
    size_t sources = 0;
    for (const auto &d : fs::directory_iterator(tree)) {
        if (!d.is_directory() || d.path().filename() == "include")
            continue;
        dirs.push_back(d.path());
        for (const auto &f : fs::directory_iterator(d.path()))
            sources += f.path().extension() == ".cpp";
    }
    std::string list = tree + "/load.list";
    {
        std::ofstream l(list);
        for (const std::string &d : dirs)
            l << d << "\n";
    }
    enginewire::Engine e;
    if (!e.start(argv[1], argv[2]))
        return 1;
    bool ok = ask(e, "set_ks_source_xtn", "cpp;", "ks_source_xtn_set") &&
              ask(e, "set_ks_include_xtn", "h;", "ks_include_xtn_set") &&
              ask(e, "set_ks_include_paths", tree + "/include;", "ks_include_paths_set");
    if (!ok) {
        e.stop();
        return 1;
    }
    auto t0 = Clock::now();
    long texts = 0;
    std::string name, payload;
    ok = e.send("load", "@" + list);
    while (ok && e.receive(&name, &payload)) {
        if (name == "loaded" || name == "loaded_warnings")
            break;
        if (name != "information") {
            fprintf(stderr, "loadbench: the load answered %s (%s)\n", name.c_str(), payload.c_str());
            ok = false;
            break;
        }
        texts++;
        ok = e.send("continue");
    }
    double load = since(t0);
    long peak = peakKb(e.pid);
    // Every file of the project, then one search over all of them.
    std::string files;
    ok = ok && ask(e, "list_files", "1;*;", "files_list", &files);
    std::string ids, paths;
    size_t nfiles = 0;
    files = listOf(files);
    for (size_t at = 0; ok && at < files.size() && files.compare(at, std::string::npos, "0") != 0;) {
        size_t a = files.find(';', at), b = a == std::string::npos ? a : files.find(';', a + 1);
        if (b == std::string::npos)
            break;
        ids += files.substr(at, a - at) + ";";
        paths += " '" + files.substr(a + 1, b - a - 1) + "'";
        nfiles++;
        at = b + 1;
    }
    std::string grepped;
    auto g0 = Clock::now();
    ok = ok && ask(e, "grep_files", std::to_string(word.size()) + ";" + word + ";" + ids, "files_grepped", &grepped);
    grepped = listOf(grepped);
    double ours = since(g0);
    e.stop();
    if (!ok || nfiles == 0) {
        fprintf(stderr, "loadbench: the engine did not answer the load or the file list\n");
        return 1;
    }
    auto p0 = Clock::now();
    int rc = system(("grep -n -F -e '" + word + "'" + paths + " >/dev/null").c_str());
    double peer = since(p0);
    printf("project: %zu directories, %zu source files, %zu files known to the engine\n", dirs.size(), sources,
           nfiles);
    printf("load through kstrndb: %.3f s, %.0f files/s, %ld progress texts (one round trip each), peak %.1f MB\n",
           load, sources / load, texts, peak / 1024.0);
    printf("parse alone (parser bench): %.3f s; load / parse alone = %.2fx\n", alone, alone > 0 ? load / alone : 0);
    printf("grep_files '%s': %.4f s; grep -n -F: %.4f s (exit %d); ratio %.2fx\n", word.c_str(), ours, peer,
           WEXITSTATUS(rc), peer > 0 ? ours / peer : 0);
    return 0;
}
