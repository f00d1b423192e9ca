// The tool-bar button: no window of its own, a button of the script's tool
// bar that is its parent, with a command identifier of the script range.
// Its picture goes into the bar's strip with the standard grey tones in the
// system's colours.
#include "pictures.h"

namespace {
WinScriptOptionRow g_optnToolbarButton[] = {
    {"-toggle", OPT_FLAG, 0, 0},  {"-width", OPT_FLAG, 0, 0},    {"-bitmap", OPT_STRING, 0, 0},
    {"-title", OPT_STRING, 0, 0}, {"-hidden", OPT_FLAG, 0, 0},   {"-disabled", OPT_FLAG, 0, 0},
    {"-pressed", OPT_FLAG, 0, 0}, {"-separator", OPT_FLAG, 0, 0},
};

// the picture of `path` in a bitmap of its size, its standard colours
// remapped; a picture that is no BMP is read whole, unmapped
bool loadPicture(const char *path, CBitmap &out)
{
    CDib *dib = CDib::Load(path);
    if (!dib)
        return false;
    std::vector<uint32_t> rgb;
    bool ok = dib->ToRGB(rgb) && out.CreateBitmap((int)dib->GetWidth(), (int)std::labs(dib->GetHeight()), 1, 32, rgb.data());
    delete dib;
    if (ok)
        ValidateBitmapFile(path, out, 0);
    return ok;
}
}  // namespace

CWinScriptToolbarButton::CWinScriptToolbarButton()
{
    IsToolbarButton() = 1;
    using T = CWinScriptToolbarButton;
    SetServiceCallback(this, "controlEnable", CtlService<T, &T::ToolbarButtonEnable>);
    SetServiceCallback(this, "controlEnabled", CtlService<T, &T::ToolbarButtonEnabled>);
    SetServiceCallback(this, "controlCheckSet", CtlService<T, &T::ToolbarButtonCheckSet>);
    SetServiceCallback(this, "controlChecked", CtlService<T, &T::ToolbarButtonChecked>);
}

CWinScriptToolbarButton::~CWinScriptToolbarButton() { delete m_pButton; }

void CWinScriptToolbarButton::RegisterToolbarButton()
{
    unsigned t = RegisterControlType("toolbarbutton", [] { return (CWinScriptCtrlHelper *)new CWinScriptToolbarButton; },
                                     g_optnToolbarButton);
    if (t)
        WinScriptRegisterValue("controlCheckSet", t, 1);
}

int CWinScriptToolbarButton::WindowCreate(CWinScriptCommmadInfo &info)
{
    AutoCreateSeparator() = FlagGiven(info, "-separator");
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    bool toggle = FlagGiven(info, "-toggle");
    BYTE state = FlagGiven(info, "-disabled") ? 0 : TBSTATE_ENABLED;
    // pressed only means something for a button that stays pressed
    if (toggle && FlagGiven(info, "-pressed"))
        state |= TBSTATE_CHECKED;
    if (FlagGiven(info, "-hidden"))
        state |= TBSTATE_HIDDEN;
    ctrlId_ = GetUniqueCommandID();
    CToolBar *tb = dynamic_cast<CToolBar *>(CWnd::FromHandle(ParentWindow()));
    m_pButton = new TBBUTTON {-1, (int)ctrlId_, state, (BYTE)(toggle ? (BYTE)TBSTYLE_CHECK : (BYTE)TBSTYLE_BUTTON), 0, 0};
    CString path;
    ExtractStringValue(info, "-bitmap", &path);
    if (tb && !path.IsEmpty()) {
        // a file that is no picture leaves the button with neither picture
        // nor text
        m_strBitmapPath = path;
        CBitmap picture;
        if (loadPicture(path, picture)) {
            TBADDBITMAP add {nullptr, (UINT_PTR)picture.m_hObject};
            // the index the bar answers is the picture's (not one past it)
            m_pButton->iBitmap = (int)tb->SendMessage(TB_ADDBITMAP, 1, (LPARAM)&add);
        }
    }
    if (tb) {
        tb->SendMessage(TB_ADDBUTTONS, 1, (LPARAM)m_pButton);
        if (path.IsEmpty()) {
            CString title;
            ExtractStringValue(info, "-title", &title);
            ToolBarSetButtonText(tb, (int)tb->SendMessage(TB_COMMANDTOINDEX, ctrlId_), title);
        }
        if (CFrameWnd *f = tb->m_pDockSite)
            f->RecalcLayout();
    }
    return 1;
}

int CWinScriptToolbarButton::WindowCallbackSet(CWinScriptCommmadInfo &info)
{
    if (const char *script = info.ValueItem(0))
        callback_ = script;
    return 1;
}

void CWinScriptToolbarButton::UpdateControl(void *strip)
{
    CToolBar *tb = dynamic_cast<CToolBar *>(CWnd::FromHandle(ParentWindow()));
    if (!strip || !tb || m_strBitmapPath.IsEmpty())
        return;
    int index = (int)tb->SendMessage(TB_GETBITMAP, ctrlId_);
    if (index < 0)
        return;
    ValidateBitmapFile(m_strBitmapPath, (HBITMAP)strip, index);
    tb->SendMessage(TB_CHANGEBITMAP, ctrlId_, (LPARAM)(index & 0xFFFF));
}

CToolBar *CWinScriptToolbarButton::bar(Tcl_Interp *interp)
{
    HWND p = ParentWindow();
    auto *tb = IsWindow(p) ? dynamic_cast<CToolBar *>(CWnd::FromHandle(p)) : nullptr;
    if (!tb)
        Tcl_AppendResult(interp, "invalid parent window!", nullptr);
    return tb;
}

int CWinScriptToolbarButton::setState(CWinScriptCommmadInfo &info, UINT message)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    CToolBar *tb = bar(info.interp);
    if (!tb)
        return 0;
    if (value[0] != '0' && value[0] != '1') {
        Tcl_AppendResult(info.interp, "invalid value, should be 0 or 1.", nullptr);
        return 0;
    }
    tb->SendMessage(message, ctrlId_, value[0] == '1');
    return 1;
}

int CWinScriptToolbarButton::askState(CWinScriptCommmadInfo &info, UINT message)
{
    if (!info.interp)
        return 0;
    CToolBar *tb = bar(info.interp);
    if (!tb)
        return 0;
    Tcl_SetResult(info.interp, (char *)(tb->SendMessage(message, ctrlId_) ? "1" : "0"), TCL_STATIC);
    return 1;
}

int CWinScriptToolbarButton::ToolbarButtonEnable(CWinScriptCommmadInfo &info) { return setState(info, TB_ENABLEBUTTON); }
int CWinScriptToolbarButton::ToolbarButtonCheckSet(CWinScriptCommmadInfo &info) { return setState(info, TB_CHECKBUTTON); }
int CWinScriptToolbarButton::ToolbarButtonEnabled(CWinScriptCommmadInfo &info) { return askState(info, TB_ISBUTTONENABLED); }
int CWinScriptToolbarButton::ToolbarButtonChecked(CWinScriptCommmadInfo &info) { return askState(info, TB_ISBUTTONCHECKED); }

void CWinScriptToolbarButton::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    CToolBar *tb = dynamic_cast<CToolBar *>(CWnd::FromHandle(ParentWindow()));
    int index = tb ? (int)tb->SendMessage(TB_COMMANDTOINDEX, ctrlId_) : -1;
    out.emplace_back("command", std::to_string(ctrlId_));
    out.emplace_back("index", std::to_string(index));
    out.emplace_back("image", std::to_string(m_pButton ? m_pButton->iBitmap : -1));
    if (tb && index >= 0) {
        const TBBUTTON &b = tb->buttons_[(size_t)index];
        RECT r = tb->GetItemRect(index);
        out.emplace_back("state", std::to_string(b.fsState));
        out.emplace_back("style", std::to_string(b.fsStyle));
        out.emplace_back("rect", std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
                                     " " + std::to_string(r.bottom));
        out.emplace_back("text", tb->labels_[(size_t)index]);
        out.emplace_back("before", index > 0 && (tb->buttons_[(size_t)index - 1].fsStyle & TBSTYLE_SEP) ? "separator" : "");
    }
}
