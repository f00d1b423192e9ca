// The controls library's entry: the control commands it adds, the control
// types in their order of registration, and the types whose classes are not
// built yet, which refuse creation by name.
#include "winscriptctl.h"
#include "tree.h"
#include "treelist.h"
#include "hierarchyctl.h"
#include "table.h"
#include "combo.h"
#include "pictures.h"
#include "colorbutton.h"

#include <cstring>

namespace {
const char *const kCommands[] = {
    "controlSelectionSet", "controlSelectionGet", "controlCheckSet", "controlChecked",
    "controlItemCheckSet", "controlItemChecked", "controlStructureSet", "controlItemInsert",
    "controlItemDelete", "controlItemPropertySet", "controlItemPropertyGet", "controlTextInsert",
};

// A type whose class is not part of the library yet: its creation fails
// with a message naming it, and nothing is left behind.
class CWinScriptUnavailable : public CWinScriptCtrlHelper {
public:
    explicit CWinScriptUnavailable(const char *type) : type_(type) {}
    void DeleteObject() override { delete this; }
    int WindowCreate(CWinScriptCommmadInfo &info) override
    {
        if (info.interp)
            Tcl_AppendResult(info.interp, "control type \"", type_, "\" is not available yet", nullptr);
        refused_ = 1;
        return 0;
    }

private:
    const char *type_;
};

struct TypeRow {
    const char *name;
    void (*reg)();  // null: not built yet
};
void registerUnavailable(const char *name, WinScriptCtrlCreateFn create) { RegisterControl(name, create, nullptr); }

// the control types, in their order of registration
const TypeRow kTypes[] = {
    {"boolean", CWinScriptButton::RegisterBoolType},
    {"group", CWinScriptButton::RegisterGroupType},
    {"button", CWinScriptButton::RegisterButtonType},
    {"choice", CWinScriptButton::RegisterChoiceType},
    {"text", CWinScriptText::RegisterTextType},
    {"label", CWinScriptLabel::RegisterLabelType},
    {"frame", CWinScriptRectangle::RegisterFrameType},
    {"rectangle", CWinScriptRectangle::RegisterRectangleType},
    {"bitmap", CWinScriptBitmap::RegisterBmpType},
    {"toolbarbutton", CWinScriptToolbarButton::RegisterToolbarButton},
    {"list", CWinScriptList::RegisterListType},
    {"checklist", CWinScriptCheckList::RegisterCheckList},
    {"combo", CWinScriptComboBox::RegisterComboBoxType},
    {"tree", CWinScriptTree::RegisterTreeType},
    {"hierarchy", CWinScriptHierarchyCtrl::RegisterHierarchyType},
    {"tab", CWinScriptTabCtrl::RegisterTabType},
    {"table", CWinScriptTable::RegisterTableType},
    {"progressmeter", CWinScriptProgressMeter::RegisterProgressMeterType},
    {"meter", CWinScriptMeter::RegisterMeterType},
    {"treelist", CWinScriptTreeListFrame::RegisterTreeListType},
    {"togglebutton", CWinScriptColorButton::RegisterToggleButtonType},
    {"colorpicker", CWinScriptColorButton::RegisterColorPickerType},
    {"animation", CWinScriptAnimateCtrl::RegisterAnimateCtrlType},
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

template <size_t I> CWinScriptCtrlHelper *unavailableCreate() { return new CWinScriptUnavailable(kTypes[I].name); }
template <size_t... I> void registerTypes(std::index_sequence<I...>)
{
    ((kTypes[I].reg ? kTypes[I].reg() : registerUnavailable(kTypes[I].name, unavailableCreate<I>)), ...);
}
}  // namespace

unsigned RegisterControlType(const char *name, WinScriptCtrlCreateFn create, WinScriptOptionRow *rows, size_t count)
{
    unsigned type = RegisterControl(name, create, nullptr);
    // a type that is registered already keeps its options: registering
    // them again under number 0 would give them to every control type
    if (!type)
        return 0;
    unsigned command = FindRegisteredCmd("controlCreate");
    for (size_t i = 0; i < count; i++)
        rows[i].number = WinScriptRegisterOption(command, type, rows[i].spelling, rows[i].kind, rows[i].required);
    return type;
}

CWnd *ValidParentWindow(CWinScriptCtrlHelper *helper)
{
    CWnd *parent = CWnd::FromHandle(helper->ParentWindow());
    if (!parent || !IsWindow(parent->m_hWnd))
        return nullptr;
    if (helper->ParentHelper() && !helper->ParentHelper()->AssertValidWindow())
        return nullptr;
    return parent;
}

void AdoptWindow(CWinScriptCtrlHelper *helper, CWnd *control, CWnd *parent)
{
    helper->AssociatedWindow() = control->m_hWnd;
    helper->AssociatedCWnd() = control;
    if (parent)
        control->SetFont(parent->GetFont(), TRUE);
    if (helper->FixedFont())
        control->SetFont(GetGlobalFixedFont()->m_hObject, TRUE);
}

RECT ControlRect(CWinScriptCtrlHelper *helper)
{
    CPoint p = helper->GetOriginalWndPosition();
    CSize s = helper->GetOriginalWndSize();
    return RECT {p.x, p.y, p.x + s.cx, p.y + s.cy};
}

// (64 dialog units: about five entries, less the whole rows' trim; a
// control left 0 pixels across or one entry high shows nothing a script
// puts in it)
void UsualListSize(CWinScriptCtrlHelper *helper, CWinScriptCommmadInfo &info)
{
    int given = 0;
    CSize usual(CWinScriptHelper::ExtractIntValue(info, "-width", &given) ? 0 : 64,
                CWinScriptHelper::ExtractIntValue(info, "-height", &given) ? 0 : 64);
    DialogUnitsToPixels(helper->ParentWindow(), usual);
    CSize &size = helper->GetOriginalWndSize();
    if (usual.cx)
        size.cx = usual.cx;
    if (usual.cy)
        size.cy = usual.cy;
}

bool ScriptMenuMessage(CWinScriptCtrlHelper *helper, CWnd *control, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CONTEXTMENU) {
        helper->TclOnContextMenu(control, CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return true;
    }
    if (msg == WM_COMMAND && LOWORD(w) >= WinScriptUserMenuStartIDGet() && LOWORD(w) <= WinScriptUserMenuEndIDGet()) {
        OnUserMenuItem(LOWORD(w));
        return true;
    }
    return false;
}

void DeleteControl(CWnd *control, CWinScriptCtrlHelper *helper)
{
    if (IsWindow(control->m_hWnd))
        control->DestroyWindow();
    delete helper;
}

std::string ColorName(COLORREF c) { return c == (COLORREF)-1 ? std::string() : GetStringFromColorref(c).str(); }

void AppendListElement(std::string &list, const std::string &element)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppendElement(&ds, element.c_str());
    if (!list.empty())
        list += ' ';
    list += Tcl_DStringValue(&ds);
    Tcl_DStringFree(&ds);
}

extern "C" int _WinScriptCtl_Init(Tcl_Interp *)
{
    // The registries last for the process: a second load of the library
    // (or a second init call) finds its commands and types there, and each
    // type's registration then adds nothing.
    for (const char *c : kCommands)
        RegisterCtrlCommand(c, nullptr);
    registerTypes(std::make_index_sequence<kTypeCount>());
    return TCL_OK;
}

extern "C" int _WinScriptCtl_Deinit(Tcl_Interp *) { return TCL_OK; }
