// Small members of the list family that the class registry makes by name: a
// list that selects many lines, a view built from style bits, and the
// information box with a formatted message.
#pragma once

#include <views/vdialog.h>
#include <views/vwindow.h>

#include <string>

class QRKMultiListBox : public VMultiListBox {
    V_DECLARE_CLASS(QRKMultiListBox)
public:
    QRKMultiListBox() : VMultiListBox(VFrame(), nullptr) {}
    QRKMultiListBox(float x, float y, float w, float h, VWindow *parent, int spare = 0);
    QRKMultiListBox(int x, int y, int w, int h, VWindow *parent, int spare = 0);
    int appendString(const char *text);
    int free() override;
    void getInfo(VWinInfo &info) const override;
};

class QRKPopupWindow : public VView {
    V_DECLARE_CLASS(QRKPopupWindow)
public:
    QRKPopupWindow() = default;
    QRKPopupWindow(unsigned long style, float x, float y, float w, float h, VWindow *parent);
    QRKPopupWindow(unsigned long style, int x, int y, int w, int h, VWindow *parent);
    int free() override;
    void getInfo(VWinInfo &info) const override;
};

class QRKReport : public VDialog {
    V_DECLARE_CLASS(QRKReport)
public:
    QRKReport() = default;
    // An information box with the message formatted by printf's rules, of
    // any length; data goes through "%s", never as the format.
    static void dialog(VWindow *parent, const char *format, ...) __attribute__((format(printf, 2, 3)));
    static void dialog(const char *title, VWindow *parent, const char *format, ...)
        __attribute__((format(printf, 3, 4)));
    // What the last box showed.
    static const std::string &lastText();
};
