#include "navinfo/dataview.h"

#include <appdb/apdb_model.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navwidgets/eggtimer.h>

#include <memory>

V_DEFINE_CLASS(DataView, VAppView)

DataView::DataView(ModelDatabase *db, int kind, int toplevel, int dataid, const char *header, const VFrame &frame,
                   AutosId autosId)
    : VAppView(frame, StyleCaption | StyleCloseBox | StyleSizable), db_(db), kind_(kind), toplevel_(toplevel),
      dataid_(dataid), autosId_(std::move(autosId))
{
    setTitle(header ? header : "");
    header_ = new VTextBox(VFrame(0, 0, frame.w, 30), this, "header", StyleDefault, header ? header : "");
    header_->attachWin(AttachLeft, AttachFrame, 0);
    header_->attachWin(AttachRight, AttachFrame, 0);
    listbox_ = new VListBox(VFrame(0, 30, frame.w, frame.h - 30), this, "list");
    listbox_->attachWin(AttachTop, header_, AttachWindow, 0);
    listbox_->attachWin(AttachLeft, AttachFrame, 0);
    listbox_->attachWin(AttachRight, AttachFrame, 0);
    listbox_->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren();
}

void DataView::setElements(const std::vector<Element> &elements)
{
    elements_ = elements;
    listbox_->clearList();
    for (const Element &e : elements_)
        listbox_->appendString(e.line.c_str());
}

int DataView::replaceMode(int kind, int toplevel)
{
    switch (kind) {
    case DV_AUTO: return toplevel ? 4 : 3;
    case DV_PARAMETERS: return 1;
    default: return 3;
    }
}

std::string DataView::newValue(const char *text)
{
    std::string t = text ? text : "";
    size_t eq = t.find('=');
    if (eq != std::string::npos)
        t = t.substr(eq + 1);
    size_t start = t.find_first_not_of(' ');
    return start == std::string::npos ? "" : t.substr(start);
}

std::string DataView::rebuiltLine(const std::string &line, const char *value)
{
    size_t eq = line.find('=');
    std::string head = eq == std::string::npos ? line : line.substr(0, eq);
    // The text up to the "=" keeps its own spacing: " = " replaces "= ".
    while (eq != std::string::npos && !head.empty() && head.back() == ' ')
        head.pop_back();
    return head + " = " + (value ? value : "");
}

int DataView::get_autos_id()
{
    int id = autosId_ ? autosId_() : 0;
    if (id == 0) {
        const GString *text = GStringTables::GetGString(2, "AUTODATA_NOT_FOUND_MSG");
        if (error_handler && text)
            error_handler->warning_dialog(text);
        else
            report_fault("dataview", __LINE__, "the automatics of the browser's call cannot be found");
    }
    return id;
}

bool DataView::modifyitem(int line, const char *text)
{
    if (line < 0 || line >= int(elements_.size()) || !db_)
        return false;
    if (kind_ == DV_PARAMETERS && dataid_ == 0)
        dataid_ = get_autos_id();
    // Without the engine's id the value would go to whatever data the
    // engine knows as 0: another item of the program under test.
    if (dataid_ == 0)
        return false;
    EggTimerPeriod busy;
    GString value(newValue(text).c_str());
    std::unique_ptr<GString> reply(db_->FetchReplaceValue(replaceMode(kind_, toplevel_), (long long)dataid_,
                                                          elements_[size_t(line)].name.c_str(), &value));
    if (reply && reply->text()) {
        elements_[size_t(line)].line = rebuiltLine(elements_[size_t(line)].line, reply->text());
        listbox_->deleteString(line);
        listbox_->insertString(line, elements_[size_t(line)].line.c_str());
    }
    return true;
}
