// The way out of the main window: File/Exit, the window manager's close,
// the exit a signal asks for, the kit's quit, and the unload without
// questions after a crash.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"
#include "navmain/splash.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <link/vizo.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navmessages/msgview.h>
#include <navrunviews/replay.h>
#include <navbase/signals.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/cbars.h>
#include <navwidgets/eggtimer.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <cstdio>
#include <string>
#include <unistd.h>

int vizo_quit = 0;

namespace {

// The settings question: 1 yes, 0 no, -1 cancel.
int ask_to_save(MainView *view, bool cancel)
{
    set_motif_resource(115);
    DisplayMgr::deiconiseWindow(view);
    std::string title = table_string(0, "EXITING_TITLE");
    std::string text = table_string(2, "SAVE_SETTINGS_MSG");
    return VYesNo::question(text.c_str(), title.c_str(), view, cancel);
}

// The engine is told to unload whatever it holds: a project, or an
// executable with its traced program (detached when it was attached).
void unload_everything(MainView *view)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db)
        return;
    if (db->executable_loaded()) {
        db->UnLoadExe(view->attached);
    } else if ((db->application_kind() == 1 || db->application_kind() == 2) && db->vizo()->run_directory()) {
        // Started and asked to load, the answer not in yet: the engine is
        // told all the same, so that it does not stay behind.
        db->vizo()->UnLoadExe(view->attached);
        db->free_application_info();
    } else {
        db->UnLoadDirectories();
    }
}

}  // namespace

long MainView::pause(VObject &)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db)
        return 0;
    eggtimer.beginWait();
    db->pause();
    if (!db->pause_pending())
        eggtimer.endWait();
    return 0;
}

long MainView::exit(VObject &) { return exit_now(); }

int MainView::exit_now()
{
    bool cancel = true;
    eggtimer.reset();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    bool exe_loaded = db && db->executable_loaded();
    if (exe_loaded) {
        VObject none;
        pause(none);
    }
    // Asked to end by SIGTERM (a logout, a kill): nobody may be there to
    // answer, so nothing is asked; the settings are saved as the
    // question's default answer would have them, and standard error says
    // so. The windows are not taken apart: the signal may come while a
    // dialog's own loop runs (the exit's question, a file dialog), under
    // which they cannot go; the process ends once the engine is let go.
    // Each open window still writes what its closing would (its place and
    // size), in the order the normal way out closes them.
    if (signal_handler && signal_handler->ending_on_request()) {
        // A changed activity set needs a name chosen in a file dialog.
        if (displaymgr && displaymgr->setChangedD)
            fprintf(stderr, "ruduvoz: the changed activity set is not saved\n");
        if (exe_loaded)
            saveClusters();
        {
            KitProfileBatch batch;
            savesettings();
            if (replay_manager)
                replay_manager->save_places();
            if (displaymgr)
                displaymgr->save_places();
            // The windows no view holds: filter editors, the load lists,
            // dialogs up (Find, the replay options).
            save_at_ending();
        }
        FlushProfile(inifile);
        fprintf(stderr, "ruduvoz: the settings are saved in %s\n", inifile ? inifile : ".ruduvozrc");
        unload_everything(this);
        fflush(nullptr);
        _exit(0);
    }
    // A changed activity set is offered for saving first; Cancel there
    // abandons the exit.
    if (displaymgr && displaymgr->filterreport_saveset())
        return 0;
    if (signal_handler && (signal_handler->swansongs() || signal_handler->interrupts()))
        cancel = false;
    // Clusters of an executable are kept in its own settings file, never in
    // the program.
    if (exe_loaded)
        saveClusters();
    int answer = ask_to_save(this, cancel);
    if (signal_handler)
        signal_handler->answered();
    if (answer < 0)
        return 0;
    // The windows write their places as they go: one write of the profile
    // for all of them.
    KitProfileBatch batch;
    if (answer == 1)
        savesettings();
    FlushProfile(inifile);

    if (replay_manager) {
        MsgView::replay_receiver() = nullptr;
        displaymgr->set_replay_target(nullptr);
        delete replay_manager;
        replay_manager = nullptr;
    }
    delete displaymgr;
    displaymgr = nullptr;
    hide();
    unload_everything(this);
    delete menus;
    menus = nullptr;
    delete main_control;
    main_control = nullptr;
    delete control_bars;
    control_bars = nullptr;
    ::free(display_name);
    display_name = nullptr;
    final_exit_code();
}

bool MainView::close()
{
    exit_now();
    return false;   // still here: the exit was abandoned
}

bool MainView::quit()
{
    if (vizo_quit)
        return true;
    int answer = ask_to_save(this, true);
    if (signal_handler)
        signal_handler->answered();
    if (answer < 0)
        return false;
    if (answer == 1)
        savesettings();
    vizo_quit = 1;
    // The engine and the profile are not left behind on this path either.
    FlushProfile(inifile);
    unload_everything(this);
    return true;
}

void MainView::final_exit_code()
{
    delete top_level;
    top_level = nullptr;
    delete appinfo;
    appinfo = nullptr;
    delete this;
    DoExit();
}

void MainView::force_unload()
{
    unload_everything(this);
}
