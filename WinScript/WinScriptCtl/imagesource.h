// Pictures for the image lists of controls, read from picture files (a
// library is never loaded only to read pictures): "{FOLDER NAME ...}"
// takes the picture file of each name in the folder (the name as given or
// with a picture suffix added), "{STRIP CELL ...}" the numbered 16-pixel
// cells of a strip picture.
#pragma once

#include "winscriptctl.h"
#include "winapi/imagelist.h"

// Fills `list` (made 16 by 16 here) from a "-imagelist" value. False, with
// the message in the result, when the value or its source is unusable;
// otherwise each name that gives no picture adds "<failurePrefix><name>\n"
// to `failures` and the others are kept, numbered from 0 in order.
bool LoadImageSource(Tcl_Interp *interp, const char *value, const char *failurePrefix, CImageList &list,
                     std::string &failures);
