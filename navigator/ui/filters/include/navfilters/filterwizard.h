// The filter wizard's question: when one of its rules fires, the engine
// halts the program and asks (notification "wizard") whether to exclude
// what caused it. The question shows in a modeless dialog laid out by
// "fwiz.vrf" ("FWsugg"); the answer goes back with the question's id and
// the program runs on. Also the small dialog ("FWargs") in which the rule
// editor changes a rule's two numbers.
#pragma once

#include <views/vdialog.h>

#include <functional>
#include <vector>

class GString;
class RSFile;
class VBrush;
class WizMessage;
class FilterWizard;
class ApplicationDatabase;

// One argument of a rule: its value and its name (a constant text).
struct FilterWizardArg {
    int value = 0;
    const char *name = nullptr;
};

// The arguments of one rule while the rule editor runs: the loaded ones
// and, per index, the one the user edited.
class FilterWizardArgs {
public:
    static constexpr int kMax = 10;
    FilterWizardArgs() = default;
    ~FilterWizardArgs();
    FilterWizardArgs(const FilterWizardArgs &) = delete;
    FilterWizardArgs &operator=(const FilterWizardArgs &) = delete;
    // Appends n loaded arguments, each a name (constant text) then a value
    // (int); those beyond ten are dropped.
    void set_args(int n, ...);
    // The edited value of argument i under the loaded argument's name (a
    // second edit of i replaces the first).
    void add_new(int i, int value);
    // The edited argument i if there is one, else the loaded one (null
    // outside the loaded ones).
    const FilterWizardArg *current_arg(int i) const;
    int count() const { return loaded_count; }
    int edited() const { return edited_count; }

    FilterWizardArg *loaded[kMax] = {};
    int loaded_count = 0;
    FilterWizardArg *edits[kMax] = {};
    int edited_count = 0;
};

// What answers a question: the main window (yes, no, and the rule editor
// opened from the question).
class FilterWizardOwner {
public:
    virtual ~FilterWizardOwner() = default;
    virtual void yes_to_filter_wizard_message() = 0;
    virtual void no_to_filter_wizard_message() = 0;
    virtual void filter_wizard() = 0;
};

class FWDialog : public VDialog {
    V_DECLARE_CLASS(FWDialog)
public:
    FWDialog() = default;
    explicit FWDialog(VWindow *parent);
    ~FWDialog() override;
    // Labels, texts, call-backs and place over the windows of "FWsugg".
    void create(FilterWizard *wizard);
    long ok(VObject &);
    long cancel(VObject &);
    long edit_rules(VObject &);
    // The window manager's Close leaves the question open: the dialog goes
    // only with an answer.
    bool close() override { return false; }

    FilterWizard *wizard = nullptr;
    VEditLine *description = nullptr;
    VEditLine *action = nullptr;
    VButton *edit_button = nullptr;
    VButton *ok_button = nullptr;
    VButton *cancel_button = nullptr;
    // Where the last question was: the next opens there (0 x 0: at the
    // pointer, 700 by 170).
    static int x, y, w, h;
};

class FilterWizard {
public:
    FilterWizard() = default;
    ~FilterWizard();
    FilterWizard(const FilterWizard &) = delete;
    FilterWizard &operator=(const FilterWizard &) = delete;
    // Builds and shows the question; 0 (reported) when "fwiz.vrf" or its
    // "FWsugg" cannot be used.
    int create(VWindow *parent, FilterWizardOwner *owner, long long id, const GString *ruleName,
               const GString *description, const GString *action);

    RSFile *resources = nullptr;
    VBrush *brush = nullptr;
    VWindow *parent = nullptr;
    FilterWizardOwner *owner = nullptr;
    GString *description = nullptr;
    GString *action = nullptr;
    GString *rule_name = nullptr;
    // The engine's id of the question, whole (the wizard message carries
    // 64 bits).
    long long id = 0;
    FWDialog *dialog = nullptr;
};

class FWADialog : public VDialog {
    V_DECLARE_CLASS(FWADialog)
public:
    FWADialog() = default;
    explicit FWADialog(VWindow *parent);
    ~FWADialog() override;
    // Fills the windows of "FWargs" from the arguments and runs the dialog
    // modally; returns when it is closed.
    void create(VWindow *parent, RSFile *resources, FilterWizardArgs *args);
    // Records the changed fields; a field that is not a whole number in
    // range is refused with a message and the dialog stays open.
    long ok(VObject &);
    long cancel(VObject &);

    FilterWizardArgs *args = nullptr;
    VBrush *brush = nullptr;
    VTextBox *names[FilterWizardArgs::kMax] = {};
    VEditLine *fields[FilterWizardArgs::kMax] = {};
    // The refusal last shown (a messages-table key), for tests and logs.
    const char *refused = nullptr;
    static int x, y, w, h;
    // Shows a refusal (the error dialog); tests may replace it.
    static std::function<void(const char *key, const char *text)> refuse;
};

// The resource archive of the wizard's dialogs.
inline constexpr const char *kFilterWizardArchive = "fwiz.vrf";

// The main window's part in the questions: the open question (at most
// one), the answers, and the end of the question on unload. It follows
// trigger 27 of the database it is given.
class WizardQuestions : public FilterWizardOwner {
public:
    WizardQuestions(VWindow *parent, ApplicationDatabase *db, std::function<void()> editRules);
    ~WizardQuestions() override;
    WizardQuestions(const WizardQuestions &) = delete;
    WizardQuestions &operator=(const WizardQuestions &) = delete;
    // A new question: one still open is answered first (declined, so the
    // engine is never left waiting for it), then the new one shows.
    void wizard_message(WizMessage *message);
    void yes_to_filter_wizard_message() override { answer(1); }
    void no_to_filter_wizard_message() override { answer(0); }
    void filter_wizard() override
    {
        if (editRules_)
            editRules_();
    }
    // The application went (unloaded or terminated): the open question
    // goes with it, unanswered.
    void forget();
    FilterWizard *open() const { return wizard_; }

private:
    void answer(int yes);
    static int Trigger(void *self, va_list args);
    // Questions that could not be shown, declined at the loop's next turn:
    // as an answer the user gives, outside the notice that asked, so that
    // the program is resumed once.
    class Unseen : public VObject {
    public:
        explicit Unseen(WizardQuestions *q) : q_(q) { timer.uponTimeout(this, methodOf(Unseen, fire)); }
        long fire(VObject &);
        VTimer timer;
        std::vector<long long> ids;

    private:
        WizardQuestions *q_;
    };
    Unseen unseen_{this};
    VWindow *parent_;
    ApplicationDatabase *db_;
    std::function<void()> editRules_;
    FilterWizard *wizard_ = nullptr;
};
