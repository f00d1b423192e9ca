// The dialog shown while a log loads into a document (opened or merged):
// the file, a bar of the share read and the bytes processed, and a Cancel
// that stops the load at its next progress report. The load itself runs
// on its worker (JvLoadJob); the dialog is driven from the window thread
// whenever the worker reports, so it never ends while the worker runs.
#pragma once

#include "loadjob.h"

#include "winapi/winapi.h"

#include <string>

class JvLoadProgress : public CDialog {
public:
    JvLoadProgress(JvLoadJob &job, const std::string &path) : job_(job), path_(path) {}
    // Shows the dialog (false when it cannot: the load goes on without it).
    bool Show(CWnd *parent);
    // The worker's report, on the window thread: the bar and the text.
    void Progress(long done, long total);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void OnCancel() override { job_.Cancel(); }
    // Enter ends nothing: the worker still uses the event base
    void OnOK() override {}

private:
    JvLoadJob &job_;
    std::string path_;
    CStatic file_, text_;
    CProgressCtrl bar_;
    CButton cancel_;
};

// The bar's share of a load: 0-100, and 0 for an empty file.
int JvLoadPercent(long done, long total);
