// Opening logs into documents and the frame that shows them.
#include "document.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// the open documents' frames, for redrawing them all
std::vector<JvDocFrame *> frames;

std::string tail(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// ---------------------------------------------------------------- document
JvDocument *JvDocument::Open(const std::string &file, std::string &error)
{
    std::unique_ptr<JvDocument> doc(new JvDocument);
    try {
        // the base and its Tcl link are made here, on the window thread
        doc->eb_.reset(new JVEventBase(JvTclInterp()));
    } catch (const jv_error &e) {
        error = e.message();
        return nullptr;
    }
    doc->eb_->tclLinkSet(new JvOwnerThreadLink(JvTclInterp(), &doc->mailbox_));
    if (!doc->load(file, error))
        return nullptr;
    auto *frame = new JvDocFrame(doc.get());
    if (!frame->CreateFrame("Jevron - " + tail(file))) {
        delete frame;
        error = "cannot make the document's window";
        return nullptr;
    }
    doc->frame_ = frame;
    frames.push_back(frame);
    frame->Timeline().SetEventBase(doc->eb_.get());
    JvSetActiveView(frame);
    return doc.release();
}

bool JvDocument::load(const std::string &file, std::string &error)
{
    if (frame_)
        frame_->Timeline().busy = true;
    JvLoadJob job(eb_.get(), &mailbox_);
    job.Start(file);
    bool ok = job.Wait();
    if (frame_)
        frame_->Timeline().busy = false;
    if (!ok)
        error = job.Message();
    return ok;
}

bool JvDocument::Merge(const std::string &file, std::string &error)
{
    bool ok = load(file, error);
    if (frame_)
        frame_->Timeline().SetEventBase(eb_.get());
    return ok;
}

JvDocument::~JvDocument()
{
    if (GetJVView() == frame_)
        JvSetActiveView(nullptr);
}

// ---------------------------------------------------------------- frame
BOOL JvDocFrame::CreateFrame(const std::string &title)
{
    if (!CreateEx(0, "AfxFrameOrView", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT {0, 0, 800, 400},
                  nullptr, 0))
        return FALSE;
    RECT rc;
    GetClientRect(&rc);
    return timeline_.CreateTimeline(this, rc);
}

void JvDocFrame::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (timeline_.m_hWnd)
        timeline_.MoveWindow(0, 0, cx, cy);
}

void JvDocFrame::OnActivate(UINT state, CWnd *other, BOOL minimized)
{
    CWnd::OnActivate(state, other, minimized);
    if (state)
        JvSetActiveView(this);
}

void JvDocFrame::PostNcDestroy()
{
    frames.erase(std::find(frames.begin(), frames.end(), this));
    if (GetJVView() == this)
        JvSetActiveView(nullptr);
    JvDocument *doc = doc_;
    doc->frame_ = nullptr;
    delete doc;
    delete this;
}

void JvDocFrame::Merge(const char *file)
{
    std::string error;
    doc_->Merge(file, error);
}

double JvDocFrame::zoomFactor()
{
    const char *v = WinScriptInterp() ? Tcl_GetVar2(WinScriptInterp(), "jvGlobal", "zoomFactor", TCL_GLOBAL_ONLY)
                                      : nullptr;
    double f;
    if (v && Tcl_GetDouble(nullptr, v, &f) == TCL_OK && f > 0.0)
        return f;
    return 2.0;
}

bool JvDocFrame::Flag(JvViewFlag which)
{
    switch (which) {
    case kFlagTooltips: return timeline_.tooltips;
    case kFlagHideNonExec: return !timeline_.Option(CJevron::kOptNonExec);
    case kFlagTrackIncoming: return tracking_;
    case kFlagLockEvent: return timeline_.lockEventType != 0;
    case kFlagLockContext: return timeline_.lockContext != 0;
    }
    return false;
}

void JvDocFrame::SetFlag(JvViewFlag which, bool on)
{
    switch (which) {
    case kFlagTooltips: timeline_.tooltips = on; break;
    case kFlagHideNonExec: timeline_.SetOption(CJevron::kOptNonExec, !on); break;
    case kFlagTrackIncoming: tracking_ = on; break;
    case kFlagLockEvent: timeline_.lockEventType = on; break;
    case kFlagLockContext: timeline_.lockContext = on; break;
    }
}

void UpdateAllJevronViews()
{
    for (JvDocFrame *f : frames)
        f->Timeline().Invalidate(TRUE);
}
