// Help identifiers: context names from object kinds and names, the map
// file a help author keeps, and identifiers generated in write mode.
#include "winscript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

CWinScriptHelpIdManager g_hidMgr;

CWinScriptHelpIdManager::~CWinScriptHelpIdManager()
{
    if (mode == 1 && changed)
        WriteMapToFile();
}

void CWinScriptHelpIdManager::Reset()
{
    fileName.Empty();
    mode = 0;
    nextOffset = 10000;
    map.clear();
    lines.clear();
    changed = 0;
}

CString CWinScriptHelpIdManager::StringToAlphaNum(const char *text)
{
    std::string out;
    for (const char *p = text; p && *p; p++)
        if (isalnum((unsigned char)*p))
            out += *p;
    return out.c_str();
}

BOOL CWinScriptHelpIdManager::GetContextId(unsigned long base, const char *n1, const char *n2, CString &out)
{
    n1 = n1 ? n1 : "";
    n2 = n2 ? n2 : "";
    switch (base) {
    case 0: out.Format("HIDC_%s_%s", n1, n2); break;
    case 0x10000: out.Format("HIDM_%s_%s", StringToAlphaNum(n1).c_str(), StringToAlphaNum(n2).c_str()); break;
    case 0x20000: out.Format("HIDD_%s", n1); break;
    case 0x50000: out.Format("HIDW_%s", n1); break;
    default: out.Empty(); return FALSE;
    }
    out.TrimLeft();
    out.TrimRight();
    return TRUE;
}

long CWinScriptHelpIdManager::GetHelpId(unsigned long base, const char *n1, const char *n2)
{
    if (map.empty() && mode == 0)
        return -1;
    CString name;
    if (!GetContextId(base, n1, n2, name))
        return -1;
    auto it = map.find(name.str());
    if (it != map.end())
        return (long)it->second;
    return mode == 1 ? GenerateHelpId(base, name) : -1;
}

long CWinScriptHelpIdManager::GenerateHelpId(unsigned long base, const char *contextName)
{
    nextOffset++;
    unsigned long id = base + nextOffset;
    map[contextName] = id;
    changed = 1;
    char line[512];
    snprintf(line, sizeof line, "%s\t\t0x%lx", contextName, id);
    lines.push_back(line);
    return (long)id;
}

BOOL CWinScriptHelpIdManager::SetMapFileName(const char *name, int m)
{
    if (!name)
        return FALSE;
    mode = m;
    if (access(name, F_OK) != 0) {
        if (m == 0)
            return FALSE;
        FILE *f = fopen(name, "w");
        if (!f)
            return FALSE;
        fclose(f);
    }
    fileName = name;
    return ReadMapFromFile();
}

BOOL CWinScriptHelpIdManager::ReadMapFromFile()
{
    if (fileName.IsEmpty())
        return FALSE;
    std::ifstream in(fileName.c_str());
    if (!in)
        return FALSE;
    map.clear();
    lines.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        CString t = line.c_str();
        t.TrimLeft();
        t.TrimRight();
        std::string s = t.str();
        if (s.rfind("//", 0) == 0)
            continue;
        size_t sep = s.find_first_of(" \t");
        if (sep == std::string::npos)
            continue;
        std::string name = s.substr(0, sep), num = s.substr(sep);
        char *end;
        unsigned long id = strtoul(num.c_str(), &end, 16);
        while (*end && isspace((unsigned char)*end))
            end++;
        if (*end || end == num.c_str())
            continue;
        map[name] = id;
        unsigned long off = id;
        if (name.rfind("HIDW", 0) == 0 && id > 0x50000) off = id - 0x50000;
        else if (name.rfind("HIDD", 0) == 0 && id > 0x20000) off = id - 0x20000;
        else if (name.rfind("HIDM", 0) == 0 && id > 0x10000) off = id - 0x10000;
        if ((long)off > nextOffset)
            nextOffset = (int)off;
    }
    changed = 0;
    return TRUE;
}

BOOL CWinScriptHelpIdManager::WriteMapToFile()
{
    if (fileName.IsEmpty())
        return FALSE;
    // Written beside the map and renamed over it: a failed write never
    // leaves the help author with half a file.
    std::string tmp = fileName.str() + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out)
            return FALSE;
        for (auto &l : lines)
            out << l << "\n";
        out.flush();
        if (!out) {
            unlink(tmp.c_str());
            return FALSE;
        }
    }
    if (rename(tmp.c_str(), fileName.c_str()) != 0) {
        unlink(tmp.c_str());
        return FALSE;
    }
    changed = 0;
    return TRUE;
}

BOOL CWinScriptHelpIdManager::SimulateHelp(unsigned long base, const char *n1, const char *n2, unsigned long id)
{
    CString name;
    if (!GetContextId(base, n1, n2, name)) {
        AfxMessageBox("Context Id unknown to id manager");
        printf("Context Id unknown to id manager\n");
        fflush(stdout);
        return FALSE;
    }
    CString text;
    text.Format("%s\t\t0x%lx", name.c_str(), id);
    AfxMessageBox(text);
    printf("%s\n", text.c_str());
    fflush(stdout);
    return TRUE;
}
