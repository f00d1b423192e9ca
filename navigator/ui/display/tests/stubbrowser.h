// A data browser that does nothing: test browsers override what they
// record.
#pragma once

#include <navdisplay/browsermgr.h>

// Answers a browser manager's queries with fixed values, while kind and shown are plain fields
// that a test can set to steer browserKind() and onView().
struct StubBrowser : ManagedBrowser {
    int browserKind() const override { return kind; }
    // The same for every stub, so two of them differ by data id only if a test overrides this.
    long long dataId() const override { return 1; }
    long long objectId() const override { return 0; }
    int topLevel() const override { return 0; }
    int inScope() const override { return 1; }
    long long parentDataId() const override { return -1; }
    bool onView() const override { return shown; }
    // Nothing here sets the flag again: a hidden stub stays off view until a test sets shown
    // itself.
    void hideBrowser() override { shown = false; }
    void setParentBrowser(ManagedBrowser *) override {}
    void setInScope(int, Sp<ApdCallMessage>) override {}
    Sp<ApdCallMessage> browserCall() override { return {}; }
    long long browserFunctionId() override { return 0; }
    void setElements(VOrdCollect *) override {}
    void updateObjectData() override {}
    void updateAutoData() override {}
    int kind = ExprResult;
    bool shown = true;
};
