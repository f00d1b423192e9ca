// The "Show Event" dialog of a timeline: one event in detail (its name,
// context, time, object identifier and description) and the search from it
// forwards or backwards for the next event of the chosen name, context and
// object. Each timeline owns one, modeless and hidden until an event is
// shown in it; a found event also becomes the timeline's selected event.
#pragma once

#include "dialogbase.h"
#include "jvapi.h"
#include "winapi/combobox.h"
#include "winapi/winapi.h"

class CJevron;

// Fills a combo box with the contexts of eb in the base's order (after
// "(Any Context)" when withAny), each entry's data the context's uniqueId(),
// and chooses `select`'s entry.
void FillContextCombo(CComboBox *combo, JVEventBase *eb, const JVContext &select, bool withAny);

class CEventSearch : public CZrvJVDialog {
public:
    enum { kTemplate = 438 };
    enum : UINT {
        kNext = 1023, kName = 1040, kContext = 1041, kObjectId = 1042, kMatchContext = 1043, kMatchObject = 1044,
        kMatchEvent = 1045, kTime = 1050, kDescription = 1052, kPrev = 1091, kClose = 1112
    };
    explicit CEventSearch(CJevron *view) : CZrvJVDialog(kTemplate, nullptr), view_(view) {}
    void SetEventBase(JVEventBase *eb) { eb_ = eb; }
    // shows the event (made the first time) and makes the dialog visible
    void SetEvent(const JVCtxIter &it);
    // from the shown event to the nearest one after it (or before it) that
    // matches every criterion checked; a bad criterion or no match is told
    // in a message box and leaves the dialog as it was
    bool PerformSearch(bool backwards);
    JVCtxIter Current() const { return current_; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void OnOK() override { PerformSearch(false); }

private:
    CJevron *view_;
    JVEventBase *eb_ = nullptr;
    JVCtxIter current_;
    bool listFilled_ = false;
    CComboBox names_, contexts_;
    CEdit objectId_, time_, description_;
    CButton matchEvent_, matchObject_, matchContext_, prev_, next_, close_;
    CWnd *control(UINT id);
    bool checked(CButton &b) { return b.SendMessage(BM_GETCHECK) != 0; }
    void fillNames();
    void refuse(CWnd &field, const char *message);
};
