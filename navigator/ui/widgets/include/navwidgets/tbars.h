// The main window's tool bar with its program-state table and delay
// slider, and the small tool bars of the other windows.
#pragma once

#include "navwidgets/ltoolbar.h"

class LVScrollBar;

// The program states the main window's tool bar follows.
enum MainState {
    MainInitial = 0,
    MainLoad = 1,
    MainAttach = 2,
    MainLoadCore = 3,
    MainUnload = 4,
    MainRun = 5,
    MainHalt = 6,
    MainTerm = 7,
    MainCompleted = 8,
    MainOpen = 9,
    MainClose = 10,
};

class MVToolBar : public LToolBar {
public:
    // navigator: the project tool bar (one row); else the run-control tool
    // bar with the delay slider. base_dir set: no make button.
    MVToolBar(int navigator, const char *base_dir);
    ~MVToolBar() override;
    void setup_data() override;
    void create(VWindow *parent);
    void set_state(int state);
    void set_scrollbar_range();
    void set_scrollbar_posn(long delay);
    void change_delay(long delay);

    VFrame *slider_frame = nullptr;
    std::string slider_caption;
    LVScrollBar *slider = nullptr;
    VWindow *parent = nullptr;
    int minimum = 0, maximum = 500, delay = 0;
    int navigator;
    const char *base_dir;
};

// The tool bars of the other windows, each described by its own table.
struct ToolBarEntry {
    const char *name;
    const char *tip;        // messages table
    const char *altern;     // second tip, or null
    int x;                  // fixed tool bars: the place along the bar
    int toggles;
};

class TableToolBar : public LToolBar {
public:
    TableToolBar(const char *name, const ToolBarEntry *entries, int n, bool autoPlace);
    void setup_data() override;
    const char *class_name() const { return name_; }

private:
    const char *name_;
    const ToolBarEntry *entries_;
    int n_;
    bool auto_;
};

#define NAV_TOOLBAR(cls) \
    class cls : public TableToolBar { \
    public: \
        cls(); \
    };
NAV_TOOLBAR(SVToolBar)
NAV_TOOLBAR(PSVToolBar)
NAV_TOOLBAR(DLLVToolBar)
NAV_TOOLBAR(FLEVToolBar)
NAV_TOOLBAR(MSVToolBar)
NAV_TOOLBAR(MLVToolBar)
NAV_TOOLBAR(JMLVToolBar)
NAV_TOOLBAR(CLVToolBar)
NAV_TOOLBAR(JCLVToolBar)
NAV_TOOLBAR(JCVVToolBar)
NAV_TOOLBAR(FLVToolBar)
NAV_TOOLBAR(JFLVToolBar)
NAV_TOOLBAR(JFIVToolBar)
NAV_TOOLBAR(JFIFVToolBar)
NAV_TOOLBAR(DFVToolBar)
NAV_TOOLBAR(OKVToolBar)
NAV_TOOLBAR(PROJDIRToolBar)
NAV_TOOLBAR(PROJINCLToolBar)
NAV_TOOLBAR(SYMBToolBar)
NAV_TOOLBAR(JCTVToolBar)
NAV_TOOLBAR(JDTVToolBar)
#undef NAV_TOOLBAR

// Every per-window tool bar by class name (tests, archives): a new one, or
// null for an unknown name; `names` lists them.
LToolBar *make_window_toolbar(const char *name);
extern const char *const window_toolbar_names[21];
