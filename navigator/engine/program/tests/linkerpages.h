// Resident kilobytes of a process's mappings of the dynamic linker that are
// not writable (its code and constants): the pages the engine gives back
// after start-up, which a load must not bring in again.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline long linkerResidentKb(const std::string &smapsPath = "/proc/self/smaps")
{
    std::ifstream smaps(smapsPath);
    long kb = 0;
    bool linker = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream f(line);
        std::string range, perms;
        f >> range >> perms;
        if (range.find('-') != std::string::npos && range.find(':') == std::string::npos) {
            std::string path;
            for (int i = 0; i < 4 && f >> path;)
                i++;
            linker = perms.size() > 1 && perms[1] != 'w' && path.find("/ld-") != std::string::npos;
        } else if (linker && range == "Rss:") {
            kb += std::stol(perms);
        }
    }
    return kb;
}

// Resident kilobytes of the first mapping of the C library (its headers,
// symbol tables and relocations, in front of its code).
inline long libraryFrontResidentKb(const std::string &smapsPath = "/proc/self/smaps")
{
    std::ifstream smaps(smapsPath);
    bool front = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream f(line);
        std::string range, perms, offset, dev, inode, path;
        f >> range >> perms;
        if (range.find('-') != std::string::npos && range.find(':') == std::string::npos) {
            f >> offset >> dev >> inode >> path;
            front = path.find("/libc.so") != std::string::npos && std::stoul(offset, nullptr, 16) == 0;
        } else if (front && range == "Rss:") {
            return std::stol(perms);
        }
    }
    return -1;
}
