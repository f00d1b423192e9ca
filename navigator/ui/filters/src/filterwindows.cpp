// The Filter Files window and the activity-set report as the display
// manager holds them: the run states, the filter files the report lists,
// the report's rebuilds and its question before an unload or exit.
#include "navfilters/filterreport.h"
#include "navfilters/filterview.h"

#include <appdb/appdb.h>
#include <navdisplay/displaymgr.h>

namespace {

// A window may be closing from its own call-back (its menu, the window
// manager's close): it goes at the loop's next turn, its settings saved
// now while it is still on the screen.
class FilterViewEntry : public DisplayView {
public:
    explicit FilterViewEntry(FilterView *v) : view(v) { view->entry = this; }
    ~FilterViewEntry() override
    {
        view->entry = nullptr;
        view->savesettings();
        view->hide();
        view->deleteLater();
    }
    VWindow *window() override { return view; }
    BrowserMgr *browser_manager() override { return view->browsers; }
    void run() override { view->run(); }
    void halt() override { view->halt(); }
    void completed() override { view->halt(); }
    void terminate() override { view->halt(); }
    void savesettings() override { view->savesettings(); }
    VOrdCollect *loaded_filters() override { return view->loaded_filters(); }
    void unload_filter(const char *name) override { view->unload_filter(name); }
    FilterView *view;
};

class FilterReportEntry : public DisplayView {
public:
    explicit FilterReportEntry(FilterReport *r) : report(r) { report->entry = this; }
    ~FilterReportEntry() override
    {
        report->detach();
        report->entry = nullptr;
        report->hide();
        report->deleteLater();
    }
    VWindow *window() override { return report; }
    void run() override { report->run(); }
    void halt() override { report->halt(); }
    void completed() override { report->halt(); }
    void terminate() override { report->terminate(); }
    void savesettings() override { report->savesettings(); }
    void clear_report(int changed) override { report->clear_report(changed); }
    void update_report(int changed) override { report->update_report(changed); }
    int save_set_if_needed() override { return report->save_set_if_needed(); }
    FilterReport *report;
};

DisplayView *open_filter_view(DisplayMgr &mgr, const DisplayViewRequest &)
{
    auto *v = new FilterView(&mgr, ApplicationDatabase::ApplBase());
    v->show();
    return new FilterViewEntry(v);
}

DisplayView *open_filter_report(DisplayMgr &mgr, const DisplayViewRequest &)
{
    return new FilterReportEntry(new FilterReport(&mgr, ApplicationDatabase::ApplBase()));
}

}  // namespace

void register_filter_windows()
{
    DisplayMgr::register_view(kViewFilter, open_filter_view);
    DisplayMgr::register_view(kViewFilterReport, open_filter_report);
}
