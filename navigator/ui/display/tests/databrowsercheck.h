// What the data browser tests share: calls of "draw" in the record cache,
// the lines a browser shows, and the check of what the engine was sent.
#pragma once

// googletest before the toolkit's headers: X's macros would break it.
#include <gtest/gtest.h>

#include <model/apdmsg.h>
#include <model/pio.h>
#include <navinfo/dataview.h>

#include <algorithm>
#include <string>
#include <vector>

namespace databrowsercheck {

// A call of "draw" (function `function`) from object 0xa1 to 0x6b on
// thread 0x2a at stack `stack`, put in the record cache; the message keeps
// `args`.
inline Sp<ApdCallMessage> callOf(long long id, long long stack, long long function = 0xf1,
                                 VOrdCollect *args = nullptr, Sp<ApdReturnMessage> returned = Sp<ApdReturnMessage>())
{
    new Pio(new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, stack, Sp<ApdObject>(0xa1, APD_OBJECT),
                               Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(function, APD_FUNCTION), returned,
                               "draw", args, id, APD_CALL));
    return Sp<ApdCallMessage>(id, APD_CALL);
}

// The lines of a browser's list, as the user reads them.
inline std::vector<std::string> shown(const DataView &view)
{
    std::vector<std::string> lines;
    for (int i = 0; i < view.listbox()->count(); ++i)
        lines.push_back(view.listbox()->stringAt(i).gets());
    return lines;
}
inline std::vector<std::string> shown(const DataView *view) { return shown(*view); }

// What the engine was sent: `ordered` first, in that order, then `anyOrder`
// in any order (the frees of browsers that close together, whose order
// the toolkit's teardown decides).
inline void expectSent(std::vector<std::string> sent, const std::vector<std::string> &ordered,
                       std::vector<std::string> anyOrder)
{
    ASSERT_EQ(sent.size(), ordered.size() + anyOrder.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + ordered.size()), ordered);
    std::sort(sent.begin() + ordered.size(), sent.end());
    std::sort(anyOrder.begin(), anyOrder.end());
    EXPECT_EQ(std::vector<std::string>(sent.begin() + ordered.size(), sent.end()), anyOrder);
}

}  // namespace databrowsercheck
