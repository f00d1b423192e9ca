// The event search dialog of a timeline.
#include "eventsearch.h"

#include "timeline.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Runs words as one command in interp (each word one list element, so
// names typed by the user or sent by a target are never parsed as script);
// true with the result in `out` when it succeeds.
bool evalWords(Tcl_Interp *interp, std::initializer_list<std::string> words, std::string &out)
{
    // Without an interpreter the call fails and `out` keeps what it held.
    if (!interp)
        return false;
    std::vector<Tcl_Obj *> objs;
    for (const std::string &w : words)
        objs.push_back(Tcl_NewStringObj(w.c_str(), (int)w.size()));
    Tcl_Obj *cmd = Tcl_NewListObj((int)objs.size(), objs.data());
    // A new Tcl object starts with no references, so one is held across the evaluation and dropped
    // after it, which also releases the words.
    Tcl_IncrRefCount(cmd);
    int code = Tcl_EvalObjEx(interp, cmd, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(cmd);
    // The result is copied before the reset clears it. On failure `out` therefore holds Tcl's
    // error message, and callers must go by the return value.
    out = Tcl_GetStringResult(interp);
    Tcl_ResetResult(interp);
    return code == TCL_OK;
}

// an integer as Tcl reads one: decimal, 0x hexadecimal or 0 octal, signed
bool readInteger(const std::string &text, long &value)
{
    // strtol would stop at once on an empty string with `end` at its terminator, and the test
    // below would pass it as 0.
    if (text.empty())
        return false;
    char *end = nullptr;
    value = strtol(text.c_str(), &end, 0);
    // The whole text must be used up: "0x1f" gives 31 and "010" gives 8, while "12ab" is refused.
    // `value` has been written even then.
    return end && *end == '\0';
}

// The type number of "user0": user event n has type 40000 + n, so "user7" is 40007.
const unsigned kUserEvents = 40000;
const size_t kNameLimit = 64, kObjectIdLimit = 32;
}  // namespace

// Refills the combo in the event base's order, each entry carrying its context's unique id as item
// data. The selection is set by position, i plus one for the "any" entry, so the combo must keep
// insertion order. If no context equals `select`, nothing is selected.
void FillContextCombo(CComboBox *combo, JVEventBase *eb, const JVContext &select, bool withAny)
{
    combo->SendMessage(CB_RESETCONTENT);
    int offset = 0;
    if (withAny) {
        combo->SendMessage(CB_ADDSTRING, 0, (LPARAM) "(Any Context)");
        combo->SendMessage(CB_SETITEMDATA, 0, (LPARAM)-1);
        offset = 1;
    }
    if (!eb)
        return;
    for (unsigned i = 0; i < eb->size(); i++) {
        JVContext c = (*eb)[i];
        std::string text = c.name();
        // interrupt levels and pseudo contexts (1 to 512, -1) show their name alone
        unsigned id = c.taskId();
        // 513 is shown as " (0x201)", and 0 as " (0)" because %#x puts no prefix on zero.
        if (id != 0xffffffffu && (id == 0 || id >= 513)) {
            char buf[32];
            snprintf(buf, sizeof buf, " (%#x)", id);
            text += buf;
        }
        int at = (int)combo->SendMessage(CB_ADDSTRING, 0, (LPARAM)text.c_str());
        combo->SendMessage(CB_SETITEMDATA, at, (LPARAM)c.uniqueId());
        if (c == select)
            combo->SetCurSel((int)i + offset);
    }
}

// Maps a template item's id to the member window that stands for it, for the item creation in
// OnInitDialog; null for an id with no member.
CWnd *CEventSearch::control(UINT id)
{
    switch (id) {
    case kName: return &names_;
    case kContext: return &contexts_;
    case kObjectId: return &objectId_;
    case kTime: return &time_;
    case kDescription: return &description_;
    case kMatchEvent: return &matchEvent_;
    case kMatchObject: return &matchObject_;
    case kMatchContext: return &matchContext_;
    case kPrev: return &prev_;
    case kNext: return &next_;
    case kClose: return &close_;
    default: return nullptr;
    }
}

BOOL CEventSearch::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    if (!AfxCreateDialogItems(this, kTemplate, [this](UINT id) { return control(id); }))
        return FALSE;
    matchEvent_.SendMessage(BM_SETCHECK, 1);
    if (view_)
        if (HFONT bold = view_->DescriptionFont())
            description_.SendMessage(WM_SETFONT, (WPARAM)bold, TRUE);
    return TRUE;
}

BOOL CEventSearch::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case kNext: PerformSearch(false); return TRUE;
    case kPrev: PerformSearch(true); return TRUE;
    case kClose:
    case IDCANCEL: OnCancel(); return TRUE;
    default: return CZrvJVDialog::OnCommand(w, l);
    }
}

// The names offered: the list the start-up script keeps in
// jvEventSearchList (made by its searchListUpdate), each with its type from
// eventNameToId, then "user". A missing or malformed list is skipped for
// good: names can still be typed.
void CEventSearch::fillNames()
{
    // Set before anything can fail, so that a bad list is not tried again at each SetEvent.
    listFilled_ = true;
    Tcl_Interp *interp = eb_->tclInterp();
    Tcl_Obj *list = Tcl_GetVar2Ex(interp, "jvEventSearchList", nullptr, TCL_GLOBAL_ONLY);
    int n = 0;
    Tcl_Obj **elements = nullptr;
    if (!list || Tcl_ListObjGetElements(nullptr, list, &n, &elements) != TCL_OK)
        return;
    // The names are copied first because `elements` points into the list object, and the scripts
    // run below could change or free it.
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
        names.push_back(Tcl_GetString(elements[i]));
    names_.SendMessage(CB_RESETCONTENT);
    for (const std::string &name : names) {
        std::string id;
        long type = 65535;
        // A failed readInteger may already have overwritten `type`, so the fallback is assigned
        // again.
        if (!evalWords(interp, {"eventNameToId", name}, id) || !readInteger(id, type))
            type = 65535;
        int at = (int)names_.SendMessage(CB_ADDSTRING, 0, (LPARAM)name.c_str());
        names_.SendMessage(CB_SETITEMDATA, at, (LPARAM)type);
    }
    int at = (int)names_.SendMessage(CB_ADDSTRING, 0, (LPARAM) "user");
    names_.SendMessage(CB_SETITEMDATA, at, (LPARAM)kUserEvents);
}

// Shows an event in the dialog and makes it the starting point of the next search. PerformSearch
// ends here too with the event it found.
void CEventSearch::SetEvent(const JVCtxIter &it)
{
    if (!eb_ || !it)
        return;
    // The window is made at the first event shown. This must come before the fields are filled, as
    // they are its child windows.
    if (!m_hWnd) {
        DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION, 0, 0, 0, 0, 0, 0};
        CWnd *owner = view_ ? view_->GetTopLevelParent() : nullptr;
        if (!CreateIndirect(&tmpl, owner))
            return;
    }
    current_ = it;
    JVEvent ev = *it;
    if (!listFilled_)
        fillNames();
    FillContextCombo(&contexts_, eb_, it.context(), false);
    char buf[64];
    // With one second per tick the time is written as a plain count, such as "#1500"; otherwise it
    // is in seconds. %g keeps six significant digits.
    snprintf(buf, sizeof buf, eb_->secsPerTick() == 1.0 ? "#%g" : "%g s", ev.timeStamp());
    time_.SetWindowText(buf);

    unsigned type = ev.type();
    std::string name = ev.name();
    // The generic name is replaced by the numbered one: type 40007 becomes "user7", a form
    // PerformSearch can read back.
    if (name == "user%d")
        name = "user" + std::to_string((int)type - (int)kUserEvents);
    int chosen = -1;
    for (int i = 0, n = names_.GetCount(); i < n; i++)
        if ((unsigned)names_.SendMessage(CB_GETITEMDATA, i) == type)
            chosen = i;
    // The selection goes first because it also changes the edit text. With no match, -1 clears it,
    // and the name is then written for types not in the list.
    names_.SetCurSel(chosen);
    names_.SetWindowText(name.c_str());

    int p = eb_->objectIdParamNum((unsigned short)type);
    if (p >= 0 && p < JV_MAX_PARAMS)
        snprintf(buf, sizeof buf, "0x%x", ev.params()[p]);
    else
        snprintf(buf, sizeof buf, "--");
    // "--" marks an event without an object id; it is not an integer, so a search by object
    // refuses it until a number is typed.
    objectId_.SetWindowText(buf);

    std::string description;
    if (type >= kUserEvents) {
        std::string s = eb_->eventAsString(it, "%3");
        s = s.size() > 5 ? s.substr(5) : std::string();
        // The script command for type 40007 is "userFormat00007", called with the text as its
        // single argument. If it fails, the text itself replaces the error message left in
        // `description`.
        snprintf(buf, sizeof buf, "userFormat%5.5d", (int)(type - kUserEvents));
        if (!evalWords(eb_->tclInterp(), {buf, s}, description))
            description = s;
    } else {
        description = eb_->eventAsString(it, "%1\r\n%2\r\n%3\r\n%4\r\n%5\r\n%6\r\n%7");
    }
    description_.SetWindowText(description.c_str());
    ShowWindow(SW_SHOW);
}

// Selects the rejected text, then tells the user. A combo box needs its own message to select in
// its edit part.
void CEventSearch::refuse(CWnd &field, const char *message)
{
    if (&field == &names_)
        names_.SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
        field.SendMessage(EM_SETSEL, 0, -1);
    AfxMessageBox(message);
}

// Searches from the current event with a cursor of its own, so a refused or failed search leaves
// `current_` and the fields alone. Each ticked criterion is set and locked; each unticked one gets
// its "any" value and stays unlocked.
bool CEventSearch::PerformSearch(bool backwards)
{
    if (!eb_ || !current_)
        return false;
    JVCoords cursor(eb_, current_);
    std::string name = names_.GetWindowText().str(), object = objectId_.GetWindowText().str();
    if (name.size() > kNameLimit || object.size() > kObjectIdLimit) {
        AfxMessageBox("Dialog contains invalid data.");
        return false;
    }
    bool byEvent = checked(matchEvent_), byObject = checked(matchObject_), byContext = checked(matchContext_);

    if (byObject) {
        long id;
        if (!readInteger(object, id)) {
            refuse(objectId_, "Invalid object ID");
            return false;
        }
        cursor.objectIdSet((int)id);
    } else {
        cursor.objectIdSet(JVCoords::anyObject());
    }
    cursor.objectIdLock(byObject);

    if (byEvent) {
        unsigned type;
        if (name.compare(0, 4, "user") == 0) {
            std::string digits = name.substr(4);
            if (digits.empty()) {
                refuse(names_, "User-event number required!");
                return false;
            }
            // The highest number is 25535, giving type 65535, the largest that fits an unsigned
            // short. The length is checked before atol, so the conversion cannot overflow.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5 ||
                atol(digits.c_str()) > 65535 - (long)kUserEvents) {
                refuse(names_, "Error in user-event ID - digits required!");
                return false;
            }
            type = kUserEvents + (unsigned)atol(digits.c_str());
            // A number typed for the first time joins the list with its type, so SetEvent can
            // select it when such an event is found.
            if (names_.SendMessage(CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str()) < 0) {
                int at = (int)names_.SendMessage(CB_ADDSTRING, 0, (LPARAM)name.c_str());
                names_.SendMessage(CB_SETITEMDATA, at, (LPARAM)type);
            }
        } else {
            std::string result;
            long id = -1;
            // The range check keeps the cast to unsigned short below from changing the type.
            if (!evalWords(eb_->tclInterp(), {"eventNameToId", name}, result) || !readInteger(result, id) ||
                id < 0 || id > 65535) {
                refuse(names_, "Invalid event specification");
                return false;
            }
            type = (unsigned)id;
        }
        cursor.eventTypeSet((unsigned short)type);
    } else {
        cursor.eventTypeSet(JVCoords::anyEvent());
    }
    cursor.eventTypeLock(byEvent);

    if (byContext) {
        int at = contexts_.GetCurSel();
        if (at >= 0)
            cursor.contextSet(eb_->contextFromUniqueId((unsigned)contexts_.SendMessage(CB_GETITEMDATA, at)));
    } else {
        cursor.contextSet(JVCoords::anyContext());
    }
    cursor.contextLock(byContext);

    if (!cursor.move(backwards ? -1 : 1)) {
        AfxMessageBox("Event not found.");
        return false;
    }
    JVCtxIter found = *cursor;
    if (view_)
        view_->SelectionSetEvent(found);
    // The found event becomes the current one, so pressing the button again goes on from there.
    SetEvent(found);
    return true;
}
