// Pictures for the image lists of controls, read from picture files (a
// library is never loaded only to read pictures): "{FOLDER NAME ...}"
// takes the picture file of each name in the folder (the name as given or
// with a picture suffix added), "{STRIP CELL ...}" the numbered 16-pixel
// cells of a strip picture.
#pragma once

#include "winscriptctl.h"
#include "winapi/imagelist.h"

#include <memory>

// A list of 16 by 16 pictures, on background `background`, from a
// "-imagelist" value. Null, with the message in the result, when the value
// or its source is unusable; otherwise the result lists each name that
// gives no picture as "<failurePrefix><name>\n" (empty when all loaded)
// and the others are kept, numbered from 0 in order.
std::unique_ptr<CImageList> LoadImageSource(Tcl_Interp *interp, const char *value, const char *failurePrefix,
                                            COLORREF background);
