// The non-window half of a message view's list pane: the text of one row
// for each kind of message, the argument lists by display mode, the row's
// thread colour and the two replay marks. A pane window (a list box)
// derives from ObjListRows and stores the rows it is handed; TextRows keeps
// them as strings, for tests and for anything without a display.
//
// Every row is built into a std::string: names come from the traced
// program and may be of any length.
#pragma once

#include "navmessages/msgmode.h"

#include <model/apdmsg.h>

#include <string>
#include <vector>

class MsgList;
class VOrdCollect;

// Which pane of a view a row set belongs to.
enum PaneRole : int { kDestinationPane = 0, kSourcePane = 1, kMessagePane = -1 };

// Two blanks: the row of a data or ad hoc message in an object pane.
extern const char *const SpaceString;

class ObjListRows {
public:
    ObjListRows(MsgList *view, int pane_role);
    virtual ~ObjListRows();
    ObjListRows(const ObjListRows &) = delete;
    ObjListRows &operator=(const ObjListRows &) = delete;

    MsgList *view() const { return viewD; }
    int pane_role() const { return pane_roleD; }

    // ---- row text ----
    std::string pack(Sp<ApdMessage> msg);
    std::string pack(Sp<ApdCallMessage> call);
    std::string pack(Sp<ApdReturnMessage> ret);
    std::string pack(Sp<ApdDataMessage> data);
    std::string pack(Sp<ApdAdhocMessage> adhoc);
    std::string pack(Sp<ApdObject> obj);
    // The sender's (which != 0) or receiver's name of a call, or of the
    // call of a return; SpaceString for data and ad hoc messages.
    std::string packobj(Sp<ApdMessage> msg, int which);

    // ---- argument lists ----
    void reconfigure(const msgmode &mode);
    const msgmode &options() const { return optionsD; }
    int displaywhat() const { return display_mode_for(optionsD); }
    int display_mode() const { return display_modeD; }
    // "( " then per element its type, name and value each with a blank
    // (only the parts asked), then ")"; nothing for an absent collection.
    void add_arguments(std::string &row, VOrdCollect *args);
    static void addnametypevalue(std::string &row, VOrdCollect *args, int name, int type, int value);

    // ---- colours: an X colour name, empty for the list's own ----
    std::string colour(Sp<ApdMessage> msg);

    // ---- rows (row 0 is the top of the pane) ----
    // Trims first: when trim is set and the view holds more entries than
    // it shows, row 0 goes, so that a live pane keeps one screenful.
    void append(Sp<ApdMessage> msg, int trim);
    void append_object(Sp<ApdMessage> msg, int which, int trim);
    void append(const char *text, int trim);
    void insert(Sp<ApdMessage> msg, int row);
    void insert_object(Sp<ApdMessage> msg, int which, int row);
    void insert(const char *text, int row);
    void remove(int row) { delete_row(row); }
    // Rebuilds a row in its thread's colour (any kind of message).
    void replace(Sp<ApdMessage> msg, int row);
    // The stack view's return: the last row goes.
    void stack_return();

    // ---- replay marks ----
    void setmark(int start, Sp<ApdMessage> msg, int line);
    void removemark(int start, Sp<ApdMessage> msg, int line);
    int replay_start_id() const { return replay_start_idD; }
    int replay_end_id() const { return replay_end_idD; }
    int replay_start_line() const { return replay_start_lineD; }
    int replay_end_line() const { return replay_end_lineD; }
    void clear_marks() { replay_start_idD = replay_end_idD = replay_start_lineD = replay_end_lineD = 0; }

    // ---- the storage of the rows, the window's part ----
    // indent: 1 for message rows and object names, 0 for plain text;
    // colour: an X colour name or empty.
    virtual void put_row(int row, const std::string &text, int indent, const std::string &colour) = 0;
    virtual void add_row(const std::string &text, int indent, const std::string &colour) = 0;
    virtual void change_row(int row, const std::string &text, const std::string &colour) = 0;
    virtual void delete_row(int row) = 0;
    virtual int row_count() const = 0;
    virtual void clear_rows() = 0;
    // The selected row, -1 without one; selecting -1 clears the selection.
    virtual int selected_row() const = 0;
    virtual void select_row(int row) = 0;

private:
    void trim_for(int trim);
    void mark_and_depth(std::string &row, long long id, int depth) const;
    std::string call_row(Sp<ApdCallMessage> call);
    MsgList *viewD;
    int pane_roleD;
    int display_modeD = 0;
    msgmode optionsD;
    int replay_start_idD = 0, replay_end_idD = 0;
    int replay_start_lineD = 0, replay_end_lineD = 0;
};

// Rows kept as strings (with their colours).
class TextRows : public ObjListRows {
public:
    using ObjListRows::ObjListRows;
    struct Row {
        std::string text;
        std::string colour;
    };
    void put_row(int row, const std::string &text, int indent, const std::string &colour) override;
    void add_row(const std::string &text, int indent, const std::string &colour) override;
    void change_row(int row, const std::string &text, const std::string &colour) override;
    void delete_row(int row) override;
    int row_count() const override { return int(rowsD.size()); }
    void clear_rows() override { rowsD.clear(); selectedD = -1; }
    int selected_row() const override { return selectedD; }
    void select_row(int row) override { selectedD = row; }
    const std::vector<Row> &rows() const { return rowsD; }
    std::vector<std::string> texts() const;

private:
    std::vector<Row> rowsD;
    int selectedD = -1;
};
