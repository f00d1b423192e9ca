/*
 * Builds a push button labelled with its own id in decimal, kept in idD.
 */
#include "navmessages/digitbutton.h"

#include <string>

DigitButton::DigitButton(VWindow *parent, int x, int y, int width, int height, int id)
    : VPushButton(VFrame(x, y, width, height), parent, nullptr, StyleDefault, std::to_string(id).c_str()), idD(id)
{
}

DigitButton::~DigitButton() = default;
