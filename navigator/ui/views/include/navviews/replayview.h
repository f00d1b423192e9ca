// What a replay view asks of the replay manager that opened it. The
// replay manager opens one replay view for a stretch of a recorded run
// (between the replay start and end marks of a message view), hands it the
// run states while the replay lasts and closes it again; the view reads the
// stretch when it is built and each time it is re-initialised (a rerun),
// and closes itself through the manager.
#pragma once

class ObjView;

class ReplayViewManager {
public:
    virtual ~ReplayViewManager() = default;
    // The message ids where the replay starts and ends.
    virtual int get_first_msg() const = 0;
    virtual int get_last_msg() const = 0;
    // The ordered replay view closes (its Close item or the window
    // manager's): the manager deletes it when it is the one it holds,
    // gives the message view its replay items back and ends the replay.
    // The call comes from the view's own call-back (a menu item, the
    // window manager's close), so the manager hands the view to the kit's
    // deferred deletion (deleteLater) rather than deleting it there; the
    // view does not touch itself afterwards.
    virtual void objviewexit(ObjView *view) = 0;
};
