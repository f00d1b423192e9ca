// The busy animation: a small drawing area of the main window that moves
// while the tool works. Timer-driven by toolkit time-outs while the loop
// runs (wsBusyAnimation on), signal-driven while Tcl evaluates (an alarm
// marks a Tcl asynchronous handler that draws between commands), and drawn
// by a painter thread on a display connection of its own while a
// tool-exchange request waits, when neither the loop nor Tcl can run.
#include "ui.h"

#include <X11/Xlib.h>
#include <X11/xpm.h>
#include <Xm/DrawingA.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// ---- the painter thread -------------------------------------------------
class BusyPainter {
public:
    // Opening the display is left to run(), so constructing a painter opens no connection. The
    // object has to outlive its thread: once the display is open, run() never leaves its loop, and
    // destroying a joinable std::thread ends the process.
    explicit BusyPainter(const char *displayName) : displayName_(displayName) {}

    // Starts drawing into `win` (w x h) every `delayUsec`.
    void start(Window win, int w, int h, int delayUsec, Pixel fg, Pixel bg)
    {
        // Window, size, delay and colours change together under the lock that run() holds while it
        // reads them. A start() during a running animation takes effect with the next frame.
        std::lock_guard<std::mutex> g(lock_);
        win_ = win;
        w_ = w;
        h_ = h;
        delay_ = delayUsec;
        fg_ = fg;
        bg_ = bg;
        active_ = true;
        // The thread is made once and sleeps between requests. After a failed XOpenDisplay it has
        // returned but stays joinable, so no second attempt is made and uiBusyPainted() keeps
        // answering -1.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        cv_.notify_all();
    }
    // Stops drawing; answers once no frame is being drawn.
    void stop()
    {
        std::unique_lock<std::mutex> g(lock_);
        active_ = false;
        cv_.notify_all();
        // Waiting releases lock_, which run() needs to take again before it can clear drawing_.
        cv_.wait(g, [this] { return !drawing_; });
    }

    std::atomic<int> painted_{0};
    bool failed_ = false;

private:
    void run()
    {
        Display *d = XOpenDisplay(displayName_.c_str());
        if (!d) {
            failed_ = true;
            return;
        }
        GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            cv_.wait(g, [this] { return active_; });
            // Set before the lock is released, so stop() cannot slip in between the test of
            // active_ and the drawing.
            drawing_ = true;
            Window win = win_;
            int w = w_, h = h_;
            XSetForeground(d, gc, fg_);
            XSetBackground(d, gc, bg_);
            // The frame is drawn unlocked from local copies, so start() need not wait for it. The
            // frame counter is the one busyAnimate() uses, so the motion carries on from where the
            // timer left it.
            g.unlock();
            motifUserInterface.busyDrawSized(d, win, gc, motifUserInterface.frameCounter_, w, h);
            motifUserInterface.frameCounter_++;
            painted_++;
            g.lock();
            drawing_ = false;
            cv_.notify_all();
            // stop() ends this pause early. Otherwise it lasts delay_ microseconds: 100000 gives
            // at most ten frames a second.
            cv_.wait_for(g, std::chrono::microseconds(delay_), [this] { return !active_; });
        }
    }

    std::string displayName_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable cv_;
    bool active_ = false, drawing_ = false;
    Window win_ = None;
    int w_ = 0, h_ = 0, delay_ = 100000;
    Pixel fg_ = 0, bg_ = 0;
};

// The busy call-back of the Tcl bindings: 1 before, 0 after each request.
void uiBusyFunc(ClientData data, int busy)
{
    // `data` must have been registered as a UserInterface pointer: a void pointer may only be cast
    // back to the type it came from, and the second cast then goes down to the Motif class.
    auto *ui = static_cast<MotifUserInterface *>(static_cast<UserInterface *>(data));
    // Stored before the early return, so the flag is kept even when nothing is animated.
    ui->inExchange.store(busy);
    Widget box = ui->busyBox();
    if (!pDornResource->busyAnimation || !box || !XtIsRealized(box))
        return;
    if (busy) {
        if (!ui->painter_)
            ui->painter_ = new BusyPainter(DisplayString(ui->display()));
        Dimension w = 0, h = 0;
        XtVaGetValues(box, XmNwidth, &w, XmNheight, &h, nullptr);
        // The painter draws over another connection, so requests still buffered on this one are
        // sent before it starts.
        XFlush(ui->display());
        ui->painter_->start(XtWindow(box), w, h, ui->busyDelayUsec,
                            pDornResource->busyAnimForeground, pDornResource->busyAnimBackground);
    } else if (ui->painter_) {
        ui->painter_->stop();
    }
}

// Frames the painter has drawn (-1: it could not open its display).
int uiBusyPainted()
{
    BusyPainter *p = motifUserInterface.painter_;
    return !p ? 0 : p->failed_ ? -1 : p->painted_.load();
}

// The completion code is handed back unchanged, so that drawing a frame does not alter the outcome
// of the interrupted command.
int hBusyProc(ClientData, Tcl_Interp *, int code)
{
    userInterface->busyAnimate(1);
    return code;
}

// ---- drawing ---------------------------------------------------------------
void MotifUserInterface::busyDrawSized(Display *d, Window win, GC gc, int n, int W, int H)
{
    // Whole-number sizes from the shorter side: a 100 x 50 box gives m = 40, o = 36, t = 12 and
    // hub = 6. In a tiny box hub drops to zero or below, hence the test before it is drawn.
    int m = std::min(W, H) * 8 / 10;
    int o = m * 9 / 10;
    int t = m * 3 / 10;
    int hub = m / 5 - 2;
    switch (pDornResource->busyAnimationStyle) {
    case 0: {
        // The spacing b rises and falls again: H = 50 gives s = 10, and b runs 0 1 2 3 4 5 4 3 2
        // 1. The minimum of 2 keeps the modulus from being zero.
        int s = std::max(2, 2 * (H / 10));
        int q = n % s;
        int b = q < s / 2 ? q : s - q;
        XClearWindow(d, win);
        int Wp = W * 8 / 10;
        // Each ring is narrower than the last by a constant factor, about 0.70 for o = 36, so Wp =
        // 80 gives widths 80, 55, 39 and so on. The test avoids dividing by zero.
        double k = o > 0 ? std::log(1.0 / o) / 10 : 0;
        for (int i = 0; i < 10; i++) {
            int wi = int(Wp * std::exp(i * k));
            int x = (W - wi) / 2;
            int y = i * b + b / 2 + H / 20;
            int hi = ((10 - i) * H / 100) * 3 / 2;
            XDrawArc(d, win, gc, x, y, unsigned(std::max(wi, 0)), unsigned(std::max(hi, 0)), 0,
                     23040);
        }
        break;
    }
    case 1:
    case 2: {
        XClearWindow(d, win);
        XDrawArc(d, win, gc, (W - m) / 2, (H - m) / 2, unsigned(m), unsigned(m), 0, 23040);
        int b = n % 30;
        if (pDornResource->busyAnimationStyle == 1) {
            // Half a turn in 30 frames is a full cycle, since the line runs through the centre and
            // looks the same after 180 degrees.
            double a = b * M_PI / 30;
            int dx = int(o * std::cos(a) / 2), dy = int(o * std::sin(a) / 2);
            XDrawLine(d, win, gc, W / 2 + dx, H / 2 + dy, W / 2 - dx, H / 2 - dy);
        } else {
            // X counts angles in 64ths of a degree, so 23040 is a full turn and each frame adds
            // 768, or 12 degrees. The three arcs start 120 degrees apart and span 60 each; the
            // modulus keeps the starts within one turn.
            int A = b * 23040 / 30;
            int starts[3] = {A, (A + 7680) % 23040, (A + 15360) % 23040};
            for (int s : starts) {
                XDrawArc(d, win, gc, (W - o) / 2, (H - o) / 2, unsigned(o), unsigned(o), s, 3840);
                XDrawArc(d, win, gc, (W - (t + 2)) / 2, (H - (t + 2)) / 2, unsigned(t + 2),
                         unsigned(t + 2), s, 3840);
            }
            for (int k = 0; k < 6; k++) {
                double th = -2 * M_PI * b / 30 + k * M_PI / 3;
                double r1 = (t + 2) / 2.0, r2 = o / 2.0;
                XDrawLine(d, win, gc, int(W / 2 + r1 * std::cos(th)), int(H / 2 - r1 * std::sin(th)),
                          int(W / 2 + r2 * std::cos(th)), int(H / 2 - r2 * std::sin(th)));
            }
            if (hub > 0)
                XDrawArc(d, win, gc, (W - hub) / 2, (H - hub) / 2, unsigned(hub), unsigned(hub), 0,
                         23040);
        }
        break;
    }
    case 3:
        if (frameCount_ > 0 && frames_) {
            const SizedPixmap &f = frames_[n % frameCount_];
            int x = (W - f.width) / 2, y = (H - f.height) / 2;
            // A bitmap is one bit deep and cannot be copied to a deeper window with XCopyArea;
            // XCopyPlane paints it in the foreground and background of the GC.
            if (f.isBitmap)
                XCopyPlane(d, f.pixmap, win, gc, 0, 0, unsigned(f.width), unsigned(f.height), x, y,
                           1);
            else
                XCopyArea(d, f.pixmap, win, gc, 0, 0, unsigned(f.width), unsigned(f.height), x, y);
        }
        break;
    default:
        break;
    }
    // The painter reads no events, so nothing else would push its buffered requests to the server.
    XFlush(d);
}

void MotifUserInterface::busyAnimate(int advance)
{
    if (!busyBox_ || !XtWindow(busyBox_))
        return;
    Dimension w = 0, h = 0;
    XtVaGetValues(busyBox_, XmNwidth, &w, XmNheight, &h, nullptr);
    busyDrawSized(xDisplay_, XtWindow(busyBox_), busyGC_, frameCounter_, w, h);
    if (advance)
        frameCounter_++;
}

void busyTimeoutFunc(XtPointer data, XtIntervalId *)
{
    auto *ui = static_cast<MotifUserInterface *>(data);
    ui->busyAnimate(1);
    // An Xt time-out fires once, so each frame arms the next until busyState(0) clears timerBusy_.
    if (ui->timerBusy_)
        ui->busyTimer_ = XtAppAddTimeOut(ui->appContext(), ui->busyDelayMs(), busyTimeoutFunc, ui);
}

unsigned long MotifUserInterface::busyDelayMs() const
{
    // 1 s and 500000 us give 1500 ms; a remainder below a millisecond is cut off.
    return unsigned(busyDelay.tv_usec / 1000 + busyDelay.tv_sec * 1000);
}

void MotifUserInterface::busyState(int on)
{
    if (on) {
        timerBusy_ = 1;
        busyTimer_ = XtAppAddTimeOut(appContext_, busyDelayMs(), busyTimeoutFunc, this);
    } else {
        if (busyTimer_)
            XtRemoveTimeOut(busyTimer_);
        busyTimer_ = 0;
        timerBusy_ = 0;
        // Returns the picture to frame 0 and draws it without advancing, so it rests in the same
        // position each time.
        if (pDornResource->busyAnimStabilize) {
            frameCounter_ = 0;
            busyAnimate(0);
        }
    }
}

void MotifUserInterface::asyncAnimationStart()
{
    if (pDornResource->busyAnimation && busyBox_)
        UserInterface::asyncAnimationStart();
}

void MotifUserInterface::asyncAnimationEnd()
{
    if (pDornResource->busyAnimation && busyBox_)
        UserInterface::asyncAnimationEnd();
    if (pDornResource->busyAnimStabilize) {
        frameCounter_ = 0;
        busyAnimate(0);
    }
}

// ---- frame files -------------------------------------------------------------
static Boolean isDirectory(String path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void MotifUserInterface::animationLoad(const char *prefix, int *count, SizedPixmap **frames)
{
    *count = 0;
    *frames = nullptr;
    std::string type = std::string("bitmaps/") + nameOrDefault();
    std::string name = std::string("animation") + customization();
    // Xt's default test turns directories down, so isDirectory is passed in its place.
    String dir = XtResolvePathname(xDisplay_, type.c_str(), name.c_str(), nullptr, nullptr, nullptr,
                                   0, isDirectory);
    if (!dir)
        return;
    std::vector<std::string> names;
    if (DIR *dp = opendir(dir)) {
        while (struct dirent *e = readdir(dp))
            if (strncmp(e->d_name, prefix, strlen(prefix)) == 0)
                names.push_back(e->d_name);
        closedir(dp);
    }
    // readdir() gives no order, and the sorted names set the frame order. The comparison is by
    // character, so "f10" comes before "f2" unless the numbers are padded with zeros.
    std::sort(names.begin(), names.end());
    std::vector<SizedPixmap> got;
    for (auto &n : names) {
        std::string f = std::string(dir) + "/" + n;
        SizedPixmap sp{};
        unsigned w, h;
        int hx, hy;
        if (XReadBitmapFile(xDisplay_, DefaultRootWindow(xDisplay_), f.c_str(), &w, &h, &sp.pixmap,
                            &hx, &hy) == BitmapSuccess) {
            sp.width = int(w);
            sp.height = int(h);
            sp.isBitmap = 1;
            got.push_back(sp);
            continue;
        }
        XpmAttributes a;
        memset(&a, 0, sizeof a);
        // The widest closeness lets Xpm settle for a near colour when the colour map is full, and
        // exactColors False keeps that from being reported as an error.
        a.valuemask = XpmCloseness | XpmExactColors;
        a.closeness = 65535;
        a.exactColors = False;
        Pixmap mask = None;
        int rc = XpmReadFileToPixmap(xDisplay_, DefaultRootWindow(xDisplay_), f.c_str(), &sp.pixmap,
                                     &mask, &a);
        // XpmColorError is only a warning: the pixmap exists, with some colours replaced.
        if (rc == XpmSuccess || rc == XpmColorError) {
            sp.width = int(a.width);
            sp.height = int(a.height);
            sp.isBitmap = 0;
            got.push_back(sp);
            if (mask)
                XFreePixmap(xDisplay_, mask);
            XpmFreeAttributes(&a);
        }
    }
    XtFree(dir);
    if (got.empty())
        return;
    *frames = static_cast<SizedPixmap *>(xmalloc(sizeof(SizedPixmap) * got.size()));
    // The array passes to the caller, while the pixmaps it names stay on the X server.
    std::copy(got.begin(), got.end(), *frames);
    *count = int(got.size());
}
