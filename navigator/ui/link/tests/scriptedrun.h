// A window test on the scripted engine: the program's application
// database talks to a fake engine on its own thread over the real sockets,
// as it would to a traced run (the real engine runs no program). The test
// answers each request in `answer`; every request is noted ("name=text")
// for the test to read back, and notices queued with `notice` go out of
// themselves. Needs kitgui.h's KitGui (main/kit/tests) before it.
#pragma once

#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace linktest {

class ScriptedRun : public kitgui::KitGui {
protected:
    void SetUp() override
    {
        start();
        ApplicationDatabase::CreateApplicationDatabase("scripted", 0, 0, 2000, 0);
        db_ = ApplicationDatabase::ApplBase();
        engine_ = std::make_unique<fakeengine::FakeEngine>(run_.path(), getpid());
        Client &c = *db_->vizo()->get_client();
        c.createSockets(run_.path().c_str());
        engine_->run([this](fakeengine::FakeEngine &e) { respond(e); });
        ASSERT_EQ(c.openSockets(0), 1);
        // Notices the engine sends of itself wake the loop through a
        // property of a realised top-level window, as in the program.
        wake_ = XtVaAppCreateShell("scripted", "Scripted", applicationShellWidgetClass, notifier.display(), XtNwidth,
                                   10, XtNheight, 10, nullptr);
        XtRealizeWidget(wake_);
        c.set_toplevel(wake_, notifier.appContext());
        // A traced executable, loaded: the kind its start gives, then the
        // engine's "loaded" notice, as a run of the program begins.
        db_->set_application_kind(2);
        notice("loaded", "");
        ASSERT_TRUE(waitFor([this] { return db_->executable_loaded() != 0; })) << "the engine's \"loaded\" notice";
    }
    void TearDown() override
    {
        stop_ = true;
        if (db_)
            db_->vizo()->get_client()->closeSockets();
        engine_.reset();
        ApplicationDatabase::DestroyApplicationDatabase();
        if (wake_)
            XtDestroyWidget(wake_);
        kitgui::KitGui::TearDown();
    }
    // The script: answers one request (runs on the engine's thread).
    virtual void answer(fakeengine::FakeEngine &e, const std::string &name, const std::string &text) = 0;
    void notice(const std::string &name, const std::string &payload)
    {
        std::lock_guard<std::mutex> l(m_);
        notices_.push_back({name, payload});
        ++queued_;
    }
    // Whether the program has read all the engine wrote: every notice
    // queued is sent, every request asked is answered, nothing waits on
    // the program's socket (the loop's wake-up comes from a signal, a
    // moment after the bytes arrive), and the program caught up with the
    // server. A reply left unread, one to a run, say, would be taken for
    // the answer to the next request.
    bool engineCaughtUp()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            if (sent_ != queued_ || answered_ != asked_.size())
                return false;
        }
        Client &c = *db_->vizo()->get_client();
        // What the program wrote is read too: a request still on its way
        // is not yet asked.
        for (Socket *out : {c.write_socket, c.control_socket}) {
            int unread = 0;
            if (out && ioctl(out->fd(), SIOCOUTQ, &unread) == 0 && unread > 0)
                return false;
        }
        return kitgui::caughtUp() && !(c.read_socket && c.read_socket->readable());
    }
    std::vector<std::string> asked(const std::string &prefix)
    {
        std::lock_guard<std::mutex> l(m_);
        std::vector<std::string> out;
        for (auto &a : asked_)
            if (a.rfind(prefix, 0) == 0)
                out.push_back(a);
        return out;
    }

    celvane::test::TimeLimit limit_{kFakeEngineLimit, "(talking to the scripted engine)"};
    InDir dir_;
    celvane::test::SocketDir run_;
    ApplicationDatabase *db_ = nullptr;
    std::unique_ptr<fakeengine::FakeEngine> engine_;
    std::mutex m_;

private:
    void respond(fakeengine::FakeEngine &e)
    {
        while (!stop_) {
            std::vector<std::pair<std::string, std::string>> notices;
            {
                std::lock_guard<std::mutex> l(m_);
                notices.swap(notices_);
            }
            for (auto &n : notices)
                e.send(n.first, n.second);
            {
                std::lock_guard<std::mutex> l(m_);
                sent_ += notices.size();
            }
            auto r = e.receive(20);
            if (!r)
                continue;
            {
                std::lock_guard<std::mutex> l(m_);
                asked_.push_back(r->name + "=" + r->text());
            }
            answer(e, r->name, r->text());
            std::lock_guard<std::mutex> l(m_);
            ++answered_;
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::string> asked_;
    size_t queued_ = 0, sent_ = 0, answered_ = 0;
    std::vector<std::pair<std::string, std::string>> notices_;
    Widget wake_ = nullptr;
};

}  // namespace linktest
