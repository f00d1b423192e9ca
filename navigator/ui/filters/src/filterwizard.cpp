// The filter wizard's question dialog, its argument dialog and the main
// window's part in the questions.
#include "navfilters/filterwizard.h"

#include "wiztexts.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <appstate/settings.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navkit/navkit.h>
#include <navwidgets/rsfile.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr int kFirstW = 700, kFirstH = 170;   // the first question's size
constexpr int kArgsW = 250, kArgsH = 140;      // the first argument dialog's
// The largest number an argument may take: the engine counts calls in a
// window of recent ones, far below this.
constexpr long kLargestArgument = 99999;

VBrush *light_grey() { return new VBrush(VColor(192, 192, 192)); }

// Where a dialog of the class opens: where the last one was, or at the
// pointer with the first size, kept on the screen.
void place(VDialog *d, int &x, int &y, int &w, int &h, int firstW, int firstH)
{
    if (w == 0 && h == 0) {
        w = firstW, h = firstH;
        notifier.getCursorPos(&x, &y);
        keepOnScreen(&x, &y, w, h);
    }
    d->move(x, y, w, h);
}

// Where a dialog of the class was when it went, for the next one.
void remember(VDialog *d, int &x, int &y, int &w, int &h)
{
    if (!d->widget())
        return;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    d->getAbs(&ax, &ay, &aw, &ah);
    if (aw <= 1 || ah <= 1)
        return;
    // The window manager's frame where it is: the next dialog put there
    // lands where this one was, not a title bar lower.
    if (d->outer() && XtIsRealized(d->outer()))
        frame_origin(d->outer(), &ax, &ay);
    keepOnScreen(&ax, &ay, aw, ah);
    x = ax, y = ay, w = aw, h = ah;
}

template <class T>
T *named(VDialog *d, const char *name, VClass *cls)
{
    return static_cast<T *>(d->findWindow(name, cls));
}

// A whole decimal number from 0 to kLargestArgument, blanks around it
// allowed; false for anything else.
bool whole_number(const char *text, int *value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (errno || *end || v > kLargestArgument)
        return false;
    *value = int(v);
    return true;
}
}  // namespace

// ---------------------------------------------------------------- arguments

FilterWizardArgs::~FilterWizardArgs()
{
    for (FilterWizardArg *a : loaded)
        delete a;
    for (FilterWizardArg *a : edits)
        delete a;
}

void FilterWizardArgs::set_args(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    for (int i = 0; i < n; ++i) {
        const char *name = va_arg(ap, const char *);
        int value = va_arg(ap, int);
        if (loaded_count >= kMax) {
            report_fault("fwiz", __LINE__, "more than %d wizard arguments", kMax);
            continue;
        }
        loaded[loaded_count++] = new FilterWizardArg{value, name};
    }
    va_end(ap);
}

void FilterWizardArgs::add_new(int i, int value)
{
    if (i < 0 || i >= loaded_count)
        return;
    if (!edits[i])
        ++edited_count;
    delete edits[i];
    edits[i] = new FilterWizardArg{value, loaded[i]->name};
}

const FilterWizardArg *FilterWizardArgs::current_arg(int i) const
{
    if (i < 0 || i >= loaded_count)
        return nullptr;
    return edits[i] ? edits[i] : loaded[i];
}

// ---------------------------------------------------------------- the question

V_DEFINE_CLASS(FWDialog, VDialog)
int FWDialog::x = 0, FWDialog::y = 0, FWDialog::w = 0, FWDialog::h = 0;

namespace {
// The archive names the edit button's call-back.
struct FWDialogMethods {
    FWDialogMethods() { FWDialogCls.addMethod("edit_rules", methodOf(FWDialog, edit_rules)); }
} fwdialog_methods;
}  // namespace

FWDialog::FWDialog(VWindow *parent)
    : VDialog(VFrame(0, 0, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder | StyleHidden)
{
}

FWDialog::~FWDialog() { remember(this, x, y, w, h); }

void FWDialog::create(FilterWizard *wizard_)
{
    wizard = wizard_;
    setBackground(wizard->brush, 1);
    description = named<VEditLine>(this, "RuleDescription", &VEditLineCls);
    action = named<VEditLine>(this, "RuleAction", &VEditLineCls);
    if (description)
        description->putText(wizard->description && wizard->description->text() ? wizard->description->text() : "");
    if (action)
        action->putText(wizard->action && wizard->action->text() ? wizard->action->text() : "");
    edit_button = named<VButton>(this, "EditRules", &VButtonCls);
    if (edit_button) {
        edit_button->uponClick(this, methodOf(FWDialog, edit_rules));
        wiztext::label(edit_button, "PUSHBTTN_EDITRULES_TXT");
    }
    wiztext::label(findWindow("FiringRule", &VTextBoxCls), "FIRING_RULE_TXT");
    wiztext::label(findWindow("FilterAction", &VTextBoxCls), "FILTERING_ACTION_TXT");
    ok_button = named<VButton>(this, "OK", &VButtonCls);
    cancel_button = named<VButton>(this, "Cancel", &VButtonCls);
    if (ok_button) {
        ok_button->uponClick(this, methodOf(FWDialog, ok));
        wiztext::label(ok_button, "PUSHBTTN_YES_TXT");
    }
    if (cancel_button) {
        cancel_button->uponClick(this, methodOf(FWDialog, cancel));
        wiztext::label(cancel_button, "PUSHBTTN_NO_TXT");
    }
    loadResources();
    place(this, x, y, w, h, kFirstW, kFirstH);
    show();
}

// Answering deletes the wizard and this dialog: nothing of either is
// touched after the owner's answer.
long FWDialog::ok(VObject &)
{
    if (wizard && wizard->owner)
        wizard->owner->yes_to_filter_wizard_message();
    return 1;
}

long FWDialog::cancel(VObject &)
{
    if (wizard && wizard->owner)
        wizard->owner->no_to_filter_wizard_message();
    return 1;
}

long FWDialog::edit_rules(VObject &)
{
    notifier.setCursorForAll(VNotifier::CursorBusy);
    if (wizard && wizard->owner)
        wizard->owner->filter_wizard();
    notifier.setCursorForAll(VNotifier::CursorNormal);
    notifier.restoreCursor();
    return 1;
}

FilterWizard::~FilterWizard()
{
    delete dialog;
    delete brush;
    delete description;
    delete action;
    delete rule_name;
    if (resources)
        RSFiles::deaccess(resources);
}

int FilterWizard::create(VWindow *parent_, FilterWizardOwner *owner_, long long id_, const GString *ruleName,
                         const GString *description_, const GString *action_)
{
    dialog = new FWDialog(parent_);
    id = id_;
    owner = owner_;
    parent = parent_;
    rule_name = ruleName ? new GString(ruleName) : new GString("");
    description = description_ ? new GString(description_) : new GString("");
    action = action_ ? new GString(action_) : new GString("");
    resources = RSFiles::access(kFilterWizardArchive);
    if (resources->count == 0) {
        // The archive's record reported it (once for the run).
        RSFiles::deaccess(resources);
        resources = nullptr;
        return 0;
    }
    bool built = resources->get_dialog("FWsugg", dialog, &VDialogCls, parent_) != nullptr;
    if (!built) {
        RSFiles::deaccess(resources);
        resources = nullptr;
        wiztext::error("FAILED_TO_ACCESS_DIALOG_MSG", "FWsugg");
        return 0;
    }
    dialog->realize();
    brush = light_grey();
    dialog->create(this);
    dialog->setTitle(wiztext::title("FILT_ASSIST_TITLE").c_str());
    RSFiles::deaccess(resources);
    resources = nullptr;
    return 1;
}

// ---------------------------------------------------------------- the arguments dialog

V_DEFINE_CLASS(FWADialog, VDialog)
int FWADialog::x = 0, FWADialog::y = 0, FWADialog::w = 0, FWADialog::h = 0;
std::function<void(const char *, const char *)> FWADialog::refuse = [](const char *key, const char *text) {
    wiztext::error(key, text);
};

FWADialog::FWADialog(VWindow *parent)
    : VDialog(VFrame(0, 0, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder | StyleHidden)
{
}

FWADialog::~FWADialog()
{
    remember(this, x, y, w, h);
    delete brush;
}

void FWADialog::create(VWindow *, RSFile *, FilterWizardArgs *args_)
{
    args = args_;
    realize();
    brush = light_grey();
    setBackground(brush, 1);
    setTitle(wiztext::title("FILT_ASSIST_EDIT_RULES_TITLE").c_str());
    for (int i = 0; args && i < args->count() && i < FilterWizardArgs::kMax; ++i) {
        std::string n = std::to_string(i);
        names[i] = named<VTextBox>(this, ("arg" + n + "n").c_str(), &VTextBoxCls);
        fields[i] = named<VEditLine>(this, ("arg" + n).c_str(), &VEditLineCls);
        const FilterWizardArg *a = args->current_arg(i);
        if (names[i])
            names[i]->putText(a && a->name ? a->name : "");
        if (fields[i]) {
            fields[i]->putText(std::to_string(a ? a->value : 0).c_str());
            fields[i]->setChanged(false);
        }
    }
    if (auto *b = named<VButton>(this, "OK", &VButtonCls)) {
        b->uponClick(this, methodOf(FWADialog, ok));
        wiztext::label(b, "PUSHBTTN_OK_TXT");
    }
    if (auto *b = named<VButton>(this, "Cancel", &VButtonCls)) {
        b->uponClick(this, methodOf(FWADialog, cancel));
        wiztext::label(b, "PUSHBTTN_CANCEL_TXT");
    }
    loadResources();
    place(this, x, y, w, h, kArgsW, kArgsH);
    show();
    modal();
}

long FWADialog::ok(VObject &)
{
    refused = nullptr;
    // Every changed field is checked before any is taken: a refusal keeps
    // the dialog open with nothing recorded.
    int values[FilterWizardArgs::kMax] = {};
    for (int i = 0; args && i < args->count() && i < FilterWizardArgs::kMax; ++i) {
        if (!fields[i] || !fields[i]->changed())
            continue;
        if (!whole_number(fields[i]->getText(), &values[i])) {
            refused = "FA_ARGUMENT_NOT_VALID_MSG";
            std::string shown = fields[i]->getText();
            if (refuse)
                refuse(refused, shown.c_str());
            return 1;
        }
    }
    for (int i = 0; args && i < args->count() && i < FilterWizardArgs::kMax; ++i)
        if (fields[i] && fields[i]->changed())
            args->add_new(i, values[i]);
    hide();
    VDialog::ok();
    return 1;
}

long FWADialog::cancel(VObject &)
{
    hide();
    VDialog::cancel();
    return 1;
}

// ---------------------------------------------------------------- the main window's part

WizardQuestions::WizardQuestions(VWindow *parent, ApplicationDatabase *db, std::function<void()> editRules)
    : parent_(parent), db_(db), editRules_(std::move(editRules))
{
    if (db_)
        db_->callbacks().Register(kTrigWizard, Trigger, this);
}

WizardQuestions::~WizardQuestions()
{
    if (db_ && ApplicationDatabase::ApplBase() == db_)
        db_->callbacks().Unregister(kTrigWizard, Trigger, this);
    delete wizard_;
}

int WizardQuestions::Trigger(void *self, va_list args)
{
    static_cast<WizardQuestions *>(self)->wizard_message(va_arg(args, WizMessage *));
    return 0;
}

void WizardQuestions::wizard_message(WizMessage *message)
{
    if (!message)
        return;
    if (FilterWizard *old = wizard_) {
        // The engine waits for an answer to every question it asks.
        wizard_ = nullptr;
        if (db_)
            db_->ApplWizardReplaced(old->id);
        delete old;
    }
    auto *w = new FilterWizard;
    if (!w->create(parent_, this, message->ruleD, message->nameD, message->firstD, message->secondD)) {
        // Reported already; a question nobody can see is declined, or the
        // program would wait for it for ever.
        delete w;
        unseen_.ids.push_back(message->ruleD);
        unseen_.timer.start(0, true);
        return;
    }
    wizard_ = w;
}

void WizardQuestions::answer(int yes)
{
    FilterWizard *w = wizard_;
    if (!w)
        return;
    wizard_ = nullptr;
    long long id = w->id;
    // The dialog's own call-back runs this: it goes at the next turn of
    // the loop, not under its own feet.
    if (w->dialog) {
        w->dialog->hide();
        w->dialog->deleteLater();
        w->dialog = nullptr;
    }
    delete w;
    if (db_)
        db_->ApplWizardReply(yes, id);
}

long WizardQuestions::Unseen::fire(VObject &)
{
    std::vector<long long> now;
    now.swap(ids);
    for (long long id : now)
        if (q_->db_)
            q_->db_->ApplWizardReply(0, id);
    return 1;
}

void WizardQuestions::forget()
{
    delete wizard_;
    wizard_ = nullptr;
}
