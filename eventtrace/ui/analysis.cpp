// The analysis dialog (471).
#include "analysis.h"
#include "chart.h"
#include "document.h"
#include "jevron.h"
#include "progressdialog.h"
#include "timeline.h"

#include <tcl.h>
#include "winapi/filedialog.h"

#include <algorithm>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

void CAnalysisDlg::Init(CJevron *timeline, JvMailbox *mailbox)
{
    timeline_ = timeline;
    mailbox_ = mailbox;
    packs_.clear();
    contextNames_.clear();
    JVEventBase *eb = timeline ? timeline->EventBase() : nullptr;
    if (!eb)
        return;
    Tcl_Interp *interp = eb->tclInterp();
    if (Tcl_Eval(interp, "jvAnalysisPacksGet") != TCL_OK) {
        AfxMessageBox("Could not load analysis packs!");
        return;
    }
    Tcl_Obj *result = Tcl_DuplicateObj(Tcl_GetObjResult(interp));
    Tcl_IncrRefCount(result);
    int n;
    Tcl_Obj **names;
    if (Tcl_ListObjGetElements(interp, result, &n, &names) != TCL_OK) {
        AfxMessageBox("Error loading analysis packs!");
    } else {
        for (int i = 0; i < n; i++) {
            JVAnalysisPack pack(eb);
            const char *name = Tcl_GetString(names[i]);
            if (pack.analysisPackLoad(name)) {
                packs_.push_back(pack);
            } else {
                char text[1024];
                snprintf(text, sizeof text, "Could not load analysis-pack %s", name);
                AfxMessageBox(text);
            }
        }
    }
    Tcl_DecrRefCount(result);
    for (size_t i = 0; i < eb->size(); i++)
        contextNames_.push_back((*eb)[(unsigned)i].name());
}

bool CAnalysisDlg::Flags(unsigned mask) const
{
    return chosen_ >= 0 && chosen_ < (int)packs_.size() && (packs_[(size_t)chosen_].flags() & (int)mask) != 0;
}

int CAnalysisDlg::Show()
{
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    InitModalIndirect(&tmpl, parent_ ? parent_->GetTopLevelParent() : nullptr);
    return DoModal();
}

BOOL CAnalysisDlg::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    if (!AfxCreateDialogItems(this, kTemplate, [this](UINT id) -> CWnd * {
            switch (id) {
            case kPacks: return &packList_;
            case kContexts: return &contextList_;
            case kClearAll: return &clearAll_;
            case kExport: return &export_;
            }
            return nullptr;
        }))
        return FALSE;
    contextList_.SendMessage(LB_RESETCONTENT);
    for (const std::string &name : contextNames_)
        contextList_.AddString(name.c_str());
    packList_.SendMessage(CB_RESETCONTENT);
    for (const JVAnalysisPack &p : packs_)
        packList_.SendMessage(CB_ADDSTRING, 0, (LPARAM)p.niceName().c_str());
    packList_.SetCurSel(0);
    packChanged();
    return TRUE;
}

void CAnalysisDlg::selectAll(bool on)
{
    contextList_.SendMessage(LB_SETSEL, on, -1);
}

void CAnalysisDlg::packChanged()
{
    chosen_ = packList_.GetCurSel();
    if (Flags(JVAP_ALL_CONTEXTS))
        selectAll(true);
    updateButtons();
}

void CAnalysisDlg::updateButtons()
{
    export_.SetWindowText(Flags(JVAP_CELLS) ? "Export to Excel..." : "Export to Graph...");
    bool results = chosen_ >= 0 && chosen_ < (int)packs_.size() && packs_[(size_t)chosen_].numResults() > 0;
    export_.EnableWindow(results);
    clearAll_.EnableWindow(!Flags(JVAP_ALL_CONTEXTS));
}

void CAnalysisDlg::perform()
{
    if (chosen_ < 0 || chosen_ >= (int)packs_.size()) {
        AfxMessageBox("No analysis-pack selected!");
        return;
    }
    JVEventBase *eb = timeline_->EventBase();
    std::list<JVContext> contexts;
    for (int i : contextList_.GetSelectedItems()) {
        JVContext c = eb->ctxFromName(contextList_.GetText(i));
        if (!!c)
            contexts.push_back(c);
    }
    if (contexts.empty()) {
        AfxMessageBox("No contexts selected!");
        return;
    }
    JVAnalysisPack &pack = packs_[(size_t)chosen_];
    std::string failure;
    // A run hands out the events later than its start: from just before
    // the log's first time stamp, so that its first events count too (a
    // memory total would otherwise miss what was taken first).
    if (run(pack, std::nextafter(eb->startTime(), -HUGE_VAL), eb->endTime(), contexts, failure)) {
        if (pack.numResults() == 0)
            AfxMessageBox("No results produced!");
    } else if (!failure.empty()) {
        AfxMessageBox(("Analysis failed: " + failure).c_str());
    }
    updateButtons();
}

namespace {
// how long a run goes before its dialog shows, and how often it is looked at
constexpr std::chrono::milliseconds kRunDialogDelay {250}, kRunTick {50};

// Enter ends nothing: the worker still reads the event base
class JvPackProgress : public JvCancelProgress {
public:
    void OnOK() override {}
};
}  // namespace

bool CAnalysisDlg::run(JVAnalysisPack &pack, double from, double to, const std::list<JVContext> &contexts,
                       std::string &failure)
{
    JvPackProgress dialog;
    std::atomic<bool> &stop = dialog.cancelled;
    std::atomic<bool> done {false};
    std::atomic<double> now {from};
    pack.runControl(&stop, &now);
    // nothing paints the base while the worker reads it, and only window
    // events run: a script's timer could reach the base too
    timeline_->busy = true;
    winapi::HooksPaused windowsOnly;
    // the dialog's own buttons wait: a second run must not start inside this one
    EnableWindow(FALSE);
    std::thread worker([&] {
        try {
            pack.perform(from, to, contexts);
        } catch (const jv_error &e) {
            // an event without the parameters the pack reads: the run is
            // cut short, and says so, instead of ending the program
            failure = e.message();
        } catch (const std::exception &e) {
            failure = e.what();
        }
        done = true;
        mailbox_->Wake();
    });
    bool tried = false, shown = false;
    const auto began = std::chrono::steady_clock::now();
    int place = -1;
    auto lastLook = began;
    mailbox_->RunUntil(
        [&] {
            if (!tried && !done && std::chrono::steady_clock::now() - began >= kRunDialogDelay) {
                tried = true;
                DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0, 0, 0};
                shown = dialog.CreateIndirect(&tmpl, this);
                if (shown) {
                    dialog.text1.SetWindowText(("Running " + pack.niceName()).c_str());
                    dialog.bar.SetRange(0, 100);
                    dialog.bar.ShowWindow(SW_SHOW);
                }
            }
            // the dialog at most once a tick: a cell pack's every cell wakes this loop
            auto at = std::chrono::steady_clock::now();
            if (shown && at - lastLook >= kRunTick) {
                lastLook = at;
                // the share of the run's span passed (an empty span: none)
                int now100 = to > from ? (int)std::clamp((now.load() - from) / (to - from) * 100.0, 0.0, 100.0) : 0;
                if (now100 != place) {
                    place = now100;
                    dialog.bar.SetPos(place);
                    char text[64];
                    snprintf(text, sizeof text, "at %.6g s", now.load());
                    dialog.text2.SetWindowText(text);
                }
                while (winapi::pumpOnce(0)) {
                }
            }
            return done.load();
        },
        kRunTick);
    worker.join();
    if (shown)
        dialog.DestroyWindow();
    pack.runControl(nullptr, nullptr);
    EnableWindow(TRUE);
    timeline_->busy = false;
    timeline_->Invalidate(TRUE);
    if (stop || !failure.empty()) {
        pack.resultsClear();
        if (stop && failure.empty()) {
            char text[80];
            snprintf(text, sizeof text, "Analysis cancelled at %.9g s.", now.load());
            AfxMessageBox(text);
        }
        return false;
    }
    return true;
}

void CAnalysisDlg::exportResults()
{
    if (chosen_ < 0 || chosen_ >= (int)packs_.size())
        return;
    JVAnalysisPack &pack = packs_[(size_t)chosen_];
    JVEventBase *eb = timeline_->EventBase();
    std::string written;
    if (Flags(JVAP_CELLS)) {
        // a file the scripts name is written as it stands; otherwise the
        // user says where, "jevron.csv" in the working folder offered.
        // jvExportExcel runs in the event base's interpreter and finds the
        // file there.
        Tcl_Interp *scripts = WinScriptInterp();
        const char *named = scripts ? Tcl_GetVar2(scripts, "jvGlobal", "exportFile", TCL_GLOBAL_ONLY) : nullptr;
        std::string file = named && *named ? named : "";
        if (file.empty()) {
            CFileDialog dialog(FALSE, "csv", "jevron.csv", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                               "Spreadsheet files (*.csv)|*.csv|All files (*)|*||", this);
            dialog.title_ = "Export to Excel";
            if (dialog.DoModal() != IDOK || dialog.GetPathName().empty())
                return;
            file = dialog.GetPathName();
        }
        Tcl_SetVar2(eb->tclInterp(), "jvGlobal", "exportFile", file.c_str(), TCL_GLOBAL_ONLY);
        written = file;
    } else if (pack.numResults() > 0) {
        // the frame opens its chart, or refreshes it, once the export is done
        if (JvDocFrame *frame = JvFrameOf(timeline_))
            frame->PostMessage(CJvChartCtrl::kChartUpdate, CJvChartCtrl::kResultsReady, 0);
    }
    if (!pack.resultsExport())
        AfxMessageBox("Error during export!");
    else if (!written.empty()) {
        // where the results went, in the frame's message pane
        if (JvDocFrame *frame = JvFrameOf(timeline_))
            frame->SetStatus(("Exported to " + JvAbsolutePath(written)).c_str());
    }
    updateButtons();
}

BOOL CAnalysisDlg::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case kPerform: perform(); return TRUE;
    case kAddAll: selectAll(true); return TRUE;
    case kClearAll:
        if (!Flags(JVAP_ALL_CONTEXTS))
            selectAll(false);
        return TRUE;
    case kExport: exportResults(); return TRUE;
    case kClose: EndDialog(IDOK); return TRUE;
    case kPacks:
        if (HIWORD(w) == CBN_SELCHANGE)
            packChanged();
        return TRUE;
    case kContexts:
        // a pack of every context keeps them all chosen
        if (HIWORD(w) == LBN_SELCHANGE && Flags(JVAP_ALL_CONTEXTS))
            selectAll(true);
        return TRUE;
    }
    return CZrvJVDialog::OnCommand(w, l);
}
