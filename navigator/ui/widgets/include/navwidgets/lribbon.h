// Ribbons of engine options: tool bars of labelled check boxes, one per
// option key, that switch the application's engine configuration.
#pragma once

#include "navwidgets/ltoolbar.h"

#include <appstate/settings.h>
#include <views/vdraw.h>

#include <string>

class LCheckBox;

class LVCheckBox : public VCheckBox {
public:
    LVCheckBox(const VFrame &frame, VWindow *parent) : VCheckBox(frame, parent, nullptr, StyleAutoToggle) {}
    int mouseEnter(int) override;
    int mouseExit(int) override;
    long box_clicked(VObject &);
    LCheckBox *owner = nullptr;
};

class LCheckBox {
public:
    ~LCheckBox() = default;
    void setup_data(int x, int y, int w, int h, const char *key, const GString *label, const GString *tooltip);
    void create(VWindow *parent, VFont *font, VBrush *brush);
    void check(int on);
    void enable(int on);

    const char *key = nullptr;
    VFrame frame;
    std::string label, tooltip;
    VWindow *parent = nullptr;
    LVCheckBox *box = nullptr;
};

class LRibbon : public LToolBar {
public:
    enum { MaxBoxes = 10 };
    LRibbon() = default;
    ~LRibbon() override;
    void setup_data() override;
    void setup_data(int height);
    void setup_data(int x, int y, int width);
    void attach() override;
    void cb_add(int x, int y, int w, int h, const char *key, const GString *label, const GString *tooltip);
    void create(VWindow *parent);
    void create(VWindow *parent, VWindow *sibling);
    void create();
    void create_checkboxes();
    void delete_checkboxes();
    void setup_initial_settings();
    LCheckBox *checkbox(const char *key) const;
    void set_enabled(int on);

    int nboxes = 0;
    int point_size = 10;
    std::string font_face;   // owned: any length the profile gives
    int bold = 0;
    VWindow *sibling = nullptr;
    VFont *font = nullptr;
    VBrush *brush = nullptr;
    LCheckBox *boxes[MaxBoxes] = {};
};

class MVRibbon : public LRibbon {
public:
    void setup_run_options();
    void setup_stop_options();
    void setup_view_options();
    void setup_run_options(int x, int y, int width);
    void setup_stop_options(int x, int y, int width);
    void setup_view_options(int x, int y, int width);
    void run_cb_add();
    void stop_cb_add();
    void view_cb_add();
    void attach() override;
};

class MVRibbons : public LToolBar {
public:
    MVRibbons();
    ~MVRibbons() override;
    void setup_data() override;
    void create(VWindow *parent);
    void attach() override;
    void set_enabled(int on);
    int are_hidden() const { return !shown; }
    void show();
    void hide();
    void set_next_ribbon();
    void set_previous_ribbon();
    LCheckBox *checkbox(const char *key) const;

    MVRibbon *ribbons[3];
    int current = 0;
    int shown = 0;
};

// Where the ribbons' clicks go: the application's engine options, the
// preference dialog's working copy while one is open, and what follows a
// change made outside the dialog. The main window and the preference
// dialog fill these in; unset parts are skipped.
struct RibbonSettings {
    ApplicationConfig *(*applicationConfig)() = nullptr;
    ApplicationConfig *(*dialogConfig)() = nullptr;   // null result: no dialog open
    void (*send)(ApplicationConfig *config) = nullptr;
    void (*savePreferences)() = nullptr;
    void (*filterReportUpdate)() = nullptr;
};
RibbonSettings &ribbon_settings();

// The option field a ribbon key names (null for an unknown key).
short *config_field(ApplicationConfig *config, const char *key);
void preference_store_setting(const char *key, int on);
int preference_initially_checked(const char *key);
