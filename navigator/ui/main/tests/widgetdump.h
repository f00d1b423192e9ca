// The navigator's widget dump (one widget a line, indented two blanks a
// level: "name class WxH+X+Y ..." and its state; a label of several lines
// over as many) read back, for the tests and benchmarks that drive the
// program from outside.
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// One widget of a dump: its name, class, place and state; places add up
// from the shell (whose place is on the screen) down.
struct Widget {
    int depth = 0;
    std::string name, cls, line, label;
    int x = 0, y = 0, w = 0, h = 0;
    bool sensitive = true, managed = true;
};

inline std::vector<Widget> parse(const std::string &dump)
{
    std::vector<Widget> out;
    std::vector<bool> shown;   // by depth, of the widgets above
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        // A label of several lines goes on over the dump's next lines: up
        // to the line that closes its quotes.
        for (std::string more; std::count(line.begin(), line.end(), '"') % 2 && std::getline(in, more);)
            line += "\n" + more;
        Widget w;
        w.line = line;
        size_t i = line.find_first_not_of(' ');
        if (i == std::string::npos)
            continue;
        w.depth = int(i / 2);
        // "name class WxH+X+Y ..." where a name may hold blanks: the
        // geometry is the first word of the form WxH+X+Y.
        std::istringstream words(line.substr(i));
        std::vector<std::string> ws;
        std::string word;
        while (words >> word)
            ws.push_back(word);
        for (size_t k = 2; k < ws.size(); ++k) {
            int a, b, c, d;
            char x1, s1, s2;
            if (sscanf(ws[k].c_str(), "%d%c%d%c%d%c%d", &a, &x1, &b, &s1, &c, &s2, &d) == 7 && x1 == 'x') {
                w.w = a, w.h = b, w.x = s1 == '-' ? -c : c, w.y = s2 == '-' ? -d : d;
                w.cls = ws[k - 1];
                for (size_t j = 0; j + 1 < k; ++j)
                    w.name += (j ? " " : "") + ws[j];
                break;
            }
        }
        size_t q = line.find('"');
        if (q != std::string::npos && line.find('"', q + 1) != std::string::npos)
            w.label = line.substr(q + 1, line.find('"', q + 1) - q - 1);
        w.sensitive = line.find(" insensitive") == std::string::npos;
        w.managed = line.find(" unmanaged") == std::string::npos;
        // Nothing below an unmanaged widget shows either.
        shown.resize(size_t(w.depth));
        for (bool up : shown)
            w.managed = w.managed && up;
        shown.push_back(w.managed);
        out.push_back(w);
    }
    return out;
}

// A dump line's field `key=value` or `key="text"` ("" when it has none).
inline std::string dumpField(const std::string &line, const std::string &key)
{
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 2;
    if (line.compare(at, 1, "\"") == 0)
        return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find(' ', at) - at);
}

// A list's lines in its dump line (each ` line="..."`, in order; a dump
// of every line has them all, a short list's dump too).
inline std::vector<std::string> dumpListLines(const std::string &line)
{
    std::vector<std::string> out;
    for (size_t at = 0; (at = line.find(" line=\"", at)) != std::string::npos;) {
        at += 7;
        size_t end = line.find('"', at);
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}
