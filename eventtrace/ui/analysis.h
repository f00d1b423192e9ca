// The analysis dialog: the analysis packs that the start-up script's
// jvAnalysisPacksGet names, run over the whole log and the contexts chosen,
// their results exported: a cell pack's to a spreadsheet file through the
// script procedure jvExportExcel, a value pack's as a computed context that
// the frame charts under the timeline.
#pragma once

#include "dialogbase.h"
#include "jvapi.h"
#include "loadjob.h"
#include "winapi/combobox.h"
#include "winapi/filedialog.h"
#include "winapi/winapi.h"

#include <string>
#include <vector>

class CJevron;

class CAnalysisDlg : public CZrvJVDialog {
public:
    enum : UINT {
        kTemplate = 471,
        kPacks = 1076, kContexts = 1078, kPerform = 1093, kClearAll = 1094, kAddAll = 1095, kExport = 1097,
        kClose = 1104
    };
    explicit CAnalysisDlg(CWnd *parent) : CZrvJVDialog(kTemplate, parent) {}
    // Loads the packs and takes the event base's context names; a pack that
    // does not load is named in a message box and left out. The document's
    // mailbox carries a run's Tcl calls (a cell pack's cells) from its
    // worker to this thread.
    void Init(CJevron *timeline, JvMailbox *mailbox);
    int NumPacks() const { return (int)packs_.size(); }
    // whether the chosen pack's flags share a bit with mask (false with none chosen)
    bool Flags(unsigned mask) const;
    // Runs the dialog modally; the packs and their results stay for the next time.
    int Show();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    void packChanged();
    void updateButtons();
    void perform();
    // Runs the chosen pack on a worker while the "Progress" dialog (472)
    // shows how far it got through the log; its Cancel stops the run at
    // the pack's next event and the run's results go. False when cancelled
    // or failed (the reason in `failure`).
    bool run(JVAnalysisPack &pack, double from, double to, const std::list<JVContext> &contexts,
             std::string &failure);
    JvMailbox *mailbox_ = nullptr;
    void exportResults();
    void selectAll(bool on);
    CJevron *timeline_ = nullptr;
    std::vector<JVAnalysisPack> packs_;
    std::vector<std::string> contextNames_;
    int chosen_ = -1;
    CComboBox packList_;
    CListBox contextList_;
    CButton clearAll_, export_;
};
