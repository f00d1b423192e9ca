// The about box: a picture at the top, centred text and OK; modal inside
// its constructor.
#pragma once

#include <views/vdialog.h>
#include <views/vrsc.h>

class QRKAbout : public VDialog {
    V_DECLARE_CLASS(QRKAbout)
public:
    QRKAbout() = default;
    QRKAbout(VWindow *parent, int x, int y, int w, int h, const char *title, const VString *text,
             VBitMap *bitmap);
    ~QRKAbout() override;
    long OKclick(VObject &);
    bool close() override;
    int paint() override;
    VTextBox *textBox() const { return text_box; }
    VButton *okButton() const { return ok_button; }

private:
    VTextBox *text_box = nullptr;
    VButton *ok_button = nullptr;
    VBitMap *bitmap = nullptr;
    int width = 0, height = 0;
};

// An empty class the kit's registry knows; nothing makes one.
class QRKNotifierFriend : public VObject {
    V_DECLARE_CLASS(QRKNotifierFriend)
};

extern VClass QRKAboutCls, QRKNotifierFriendCls;
