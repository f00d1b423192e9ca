// A page the navigator printed, as Ghostscript renders it at 96 dots an
// inch, where one pixel of a canvas is one pixel of the page (the port
// draws a pixel as 0.75 points): the window tests read it back by pixels.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace printedpage {

struct Page {
    int w = 0, h = 0;
    std::vector<unsigned long> px;
    // A binary PPM, past the comments Ghostscript writes in its header.
    bool read(const std::string &ppm)
    {
        std::ifstream in(ppm, std::ios::binary);
        auto number = [&](int &n) {
            while (in >> std::ws && in.peek() == '#')
                in.ignore(1 << 16, '\n');
            return bool(in >> n);
        };
        std::string magic;
        int max = 0;
        if (!(in >> magic) || magic != "P6" || !number(w) || !number(h) || !number(max) || max != 255)
            return false;
        in.get();
        std::string rgb(size_t(w) * size_t(h) * 3, '\0');
        if (!in.read(&rgb[0], std::streamsize(rgb.size())))
            return false;
        px.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (unsigned long)(unsigned char)rgb[3 * i] << 16 | (unsigned long)(unsigned char)rgb[3 * i + 1] << 8 |
                    (unsigned char)rgb[3 * i + 2];
        return true;
    }
    // White off the page.
    unsigned long at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= w || y >= h ? 0xffffff : px[size_t(y) * size_t(w) + size_t(x)];
    }
};

inline bool dark(unsigned long p) { return (p >> 16) < 100 && (p >> 8 & 255) < 100 && (p & 255) < 100; }
// Ghostscript keeps the pure colours of the frames and pictures.
inline bool near(unsigned long p, unsigned long colour)
{
    auto d = [&](int shift) { return std::abs(int(p >> shift & 255) - int(colour >> shift & 255)); };
    return d(16) < 60 && d(8) < 60 && d(0) < 60;
}

// The PostScript file rendered into `page`, and as a PNG at `png` to look
// at (with `fineScale` > 1 also one that many times as fine beside it, for
// tesseract: the page's letters are too coarse to read at 96 dots an inch).
inline bool render(const std::string &ps, const std::string &png, Page &page, int fineScale = 0)
{
    const std::string ppm = ps + ".ppm", gs = "gs -q -dSAFER -dBATCH -dNOPAUSE ";
    bool ok = system((gs + "-r96 -sDEVICE=ppmraw -o '" + ppm + "' '" + ps + "' 2>&1").c_str()) == 0 && page.read(ppm) &&
              system((gs + "-r96 -sDEVICE=png16m -o '" + png + "' '" + ps + "' 2>&1").c_str()) == 0;
    if (ok && fineScale > 1)
        ok = system((gs + "-r" + std::to_string(96 * fineScale) + " -sDEVICE=png16m -o '" +
                     png.substr(0, png.size() - 4) + "-fine.png' '" + ps + "' 2>&1")
                        .c_str()) == 0;
    return ok;
}

// Every page of the file, one PPM a page rendered at 96 dots an inch into
// `pages`, and each as a PNG named `png` with "-<page>" before ".png".
inline bool renderPages(const std::string &ps, const std::string &png, std::vector<Page> &pages)
{
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -r96 ", stem = png.substr(0, png.size() - 4);
    if (system((gs + "-sDEVICE=ppmraw -o '" + ps + "-%d.ppm' '" + ps + "' 2>&1").c_str()) != 0 ||
        system((gs + "-sDEVICE=png16m -o '" + stem + "-%d.png' '" + ps + "' 2>&1").c_str()) != 0)
        return false;
    pages.clear();
    for (int n = 1;; ++n) {
        Page p;
        if (!p.read(ps + "-" + std::to_string(n) + ".ppm"))
            return !pages.empty();
        pages.push_back(std::move(p));
    }
}

// Whether a dark line runs from (x1, y1) to (x2, y2): every point of its
// middle part has dark ink within two pixels.
inline bool lineBetween(const Page &page, int x1, int y1, int x2, int y2)
{
    for (int i = 2; i <= 18; ++i) {
        double t = i / 20.0;
        int x = int(x1 + (x2 - x1) * t + 0.5), y = int(y1 + (y2 - y1) * t + 0.5);
        bool ink = false;
        for (int dy = -2; dy <= 2 && !ink; ++dy)
            for (int dx = -2; dx <= 2 && !ink; ++dx)
                ink = dark(page.at(x + dx, y + dy));
        if (!ink)
            return false;
    }
    return true;
}

}  // namespace printedpage
