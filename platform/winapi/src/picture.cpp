// The XPM reader of the layer's pictures and where the library lives.
#include "picture.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <dlfcn.h>

namespace winapi {
namespace {
// the text between double quotes, in order, skipping C comments
std::vector<std::string> quotedStrings(const std::string &text)
{
    std::vector<std::string> out;
    // Strings come out in the order they stand in the text, and whatever lies between them, such
    // as the C declaration, is passed over. An opening mark without its closing one ends the scan,
    // keeping what was found so far.
    for (size_t i = 0; i < text.size(); i++) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
                break;
            // This is the closing slash, and the loop's own step then moves past it, so quotes
            // inside a comment never start a string.
            i = end + 1;
        } else if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                break;
            out.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return out;
}

// Takes exactly "#RRGGBB" and leaves rgb untouched on false: "#FF8000" gives 0xFF8000. The digits
// are checked first because strtoul alone would also take signs or stop early at a bad character.
bool hexColour(const std::string &spec, uint32_t &rgb)
{
    if (spec.size() != 7 || spec[0] != '#')
        return false;
    for (size_t i = 1; i < spec.size(); i++)
        if (!isxdigit((unsigned char)spec[i]))
            return false;
    rgb = (uint32_t)strtoul(spec.c_str() + 1, nullptr, 16);
    return true;
}
}  // namespace

bool readXpm(const std::string &text, Picture &out, std::string &error)
{
    if (text.find("XPM") == std::string::npos) {
        error = "not an XPM picture";
        return false;
    }
    std::vector<std::string> s = quotedStrings(text);
    int w = 0, h = 0, colours = 0, cpp = 0;
    // The emptiness test must come first, as s[0] is read next. The limits keep a row within 8192
    // characters and a picture within 4096 x 4096 pixels. Anything after the fourth number is
    // ignored.
    if (s.empty() || sscanf(s[0].c_str(), "%d %d %d %d", &w, &h, &colours, &cpp) != 4 || w <= 0 || h <= 0 ||
        colours <= 0 || cpp <= 0 || cpp > 2 || w > 4096 || h > 4096) {
        error = "bad header (want \"<width> <height> <colours> <characters per pixel>\", at most 2 per pixel)";
        return false;
    }
    // A 16 x 16 picture with 3 colours needs 1 + 3 + 16 = 20 strings. The indexing of s below
    // relies on this count.
    if ((int)s.size() != 1 + colours + h) {
        error = "want " + std::to_string(1 + colours + h) + " strings, found " + std::to_string(s.size());
        return false;
    }
    struct Colour { uint32_t rgb; bool opaque; };
    std::map<std::string, Colour> table;
    for (int i = 1; i <= colours; i++) {
        const std::string &line = s[(size_t)i];
        // The pixel characters are cut off by position, not by white space, since a space may
        // itself be one of them.
        std::istringstream rest(line.size() > (size_t)cpp ? line.substr((size_t)cpp) : "");
        std::string key, spec;
        rest >> key >> spec;
        Colour c {0, true};
        if (line.size() <= (size_t)cpp || key != "c" || (spec != "None" && !hexColour(spec, c.rgb))) {
            error = "colour " + std::to_string(i) + " (\"" + line + "\"): want \"<chars> c #RRGGBB\" or \"<chars> c None\"";
            return false;
        }
        c.opaque = spec != "None";
        // Of two lines with the same characters, the later one wins.
        table[line.substr(0, (size_t)cpp)] = c;
    }
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.reserve((size_t)w * h);
    p.opaque.reserve((size_t)w * h);
    for (int y = 0; y < h; y++) {
        const std::string &row = s[(size_t)(1 + colours + y)];
        // With the length settled here, the substr calls below find a full key for each column.
        if (row.size() != (size_t)(w * cpp)) {
            error = "row " + std::to_string(y) + " is " + std::to_string(row.size()) + " characters, want " +
                    std::to_string(w * cpp);
            return false;
        }
        for (int x = 0; x < w; x++) {
            auto it = table.find(row.substr((size_t)(x * cpp), (size_t)cpp));
            if (it == table.end()) {
                error = "row " + std::to_string(y) + ", column " + std::to_string(x) + ": a colour not in the table";
                return false;
            }
            p.rgb.push_back(it->second.rgb);
            p.opaque.push_back(it->second.opaque);
        }
    }
    // The caller's picture is replaced only now, so a failed read leaves it as it was.
    out = std::move(p);
    return true;
}

bool loadXpm(const std::string &path, Picture &out, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + strerror(errno);
        return false;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which readXpm turns down as no XPM picture.
    text << in.rdbuf();
    if (!readXpm(text.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string libraryFolder()
{
    // Asks the loader which binary contains this very function: "/opt/app/libx.so" gives
    // "/opt/app". A name without a slash gives the current folder.
    Dl_info info {};
    if (!dladdr((void *)&libraryFolder, &info) || !info.dli_fname)
        return ".";
    std::string file = info.dli_fname;
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}
}  // namespace winapi
