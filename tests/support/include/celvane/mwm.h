// Debian's mwm on a test's display, for tests of windows under a real
// (reparenting) window manager.
#pragma once

#include "celvane/testsupport.h"

#include <memory>
#include <string>

namespace celvane::test {
// The constructor returns once mwm has put its information on the root
// window, and throws when it never does; the destructor stops it.
// `configFile`, when given, is its resource file (Mwm*configFile); `home`
// its HOME (default: a private one).
class Mwm {
public:
    explicit Mwm(const std::string &display, const std::string &configFile = "", const std::string &home = "");
    ~Mwm();
    Process &process() { return *proc_; }
    int stop() { return proc_->stop(); }
    std::string log() const { return proc_->log(); }

private:
    TempDir home_;
    std::unique_ptr<Process> proc_;
};
}  // namespace celvane::test
