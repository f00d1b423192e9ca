// Pieces of the assistant's window: its texts wrapped to their boxes, the
// texts of the tables with the program's title, and the picture a screen
// or a step shows.
#pragma once

#include <views/vdialog.h>

#include <string>

class VBitMap;

namespace assistantparts {

// The texts-table text of `key` with the program's title as its first,
// second and third argument ("" when the tables lack it).
std::string format_with_title(const char *key, const char *title);
// The text broken into lines at blanks to fit the box's width, shown from
// the box's top.
void word_wrap(VTextBox *box, const std::string &text);

// A picture on the screen (a label showing a pixmap, redrawn by Motif).
class PictureBox : public VControl {
public:
    PictureBox(const VFrame &frame, VWindow *parent);
    // Shows the picture with its top-left at (x, y) of the parent; hidden
    // without one.
    void set(VBitMap *bitmap, int x, int y);

protected:
    void build(Widget parentWidget) override;
};

}  // namespace assistantparts
