// Image lists from a folder of pictures or from a strip of cells.
#include "imagesource.h"

#include <sys/stat.h>

#include <algorithm>

std::unique_ptr<CImageList> LoadImageSource(Tcl_Interp *interp, const char *value, const char *failurePrefix,
                                            COLORREF background)
{
    std::vector<std::string> elements;
    if (!SplitTclList(interp, value, elements))
        return nullptr;
    if (elements.size() < 2) {
        Tcl_SetResult(interp, (char *)"wrong # args: -imagelist {<image folder or file> <image1> <image2> ...}",
                      TCL_STATIC);
        return nullptr;
    }
    const std::string &source = elements[0];
    struct stat st;
    bool folder = stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::unique_ptr<CDib> strip;
    std::vector<uint32_t> stripRgb;
    if (!folder) {
        strip.reset(CDib::Load(source.c_str()));
        if (!strip || !strip->ToRGB(stripRgb)) {
            Tcl_ResetResult(interp);
            Tcl_AppendResult(interp, "unable to load images from: ", source.c_str(), nullptr);
            return nullptr;
        }
    }
    auto list = std::make_unique<CImageList>();
    list->Create(16, 16, ILC_COLOR, 2, 2);
    list->SetBkColor(background);
    std::string failures;
    for (size_t i = 1; i < elements.size(); i++) {
        const std::string &name = elements[i];
        int added = -1;
        if (folder) {
            // a name stays inside its folder
            for (const char *suffix : {"", ".bmp", ".gif", ".ico", ".pcx"}) {
                if (name.empty() || name.find('/') != std::string::npos)
                    break;
                std::unique_ptr<CDib> dib(CDib::Load((source + "/" + name + suffix).c_str()));
                std::vector<uint32_t> rgb;
                if (dib && dib->ToRGB(rgb)) {
                    added = list->Add((int)dib->GetWidth(), (int)dib->GetHeight(), rgb.data());
                    break;
                }
            }
        } else {
            int cell, w = (int)strip->GetWidth(), h = (int)strip->GetHeight();
            if (Tcl_GetInt(nullptr, name.c_str(), &cell) == TCL_OK && cell >= 0 && (cell + 1) * 16 <= w) {
                std::vector<uint32_t> part((size_t)16 * h);
                for (int y = 0; y < h; y++)
                    std::copy_n(&stripRgb[(size_t)y * w + cell * 16], 16, &part[(size_t)y * 16]);
                added = list->Add(16, h, part.data());
            }
        }
        if (added < 0)
            failures += failurePrefix + name + "\n";
    }
    Tcl_SetResult(interp, (char *)failures.c_str(), TCL_VOLATILE);
    return list;
}
