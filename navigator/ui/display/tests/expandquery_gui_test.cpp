// The engine's expand query answered through the array limits dialog on a
// real display: the bounds typed reach the engine, Cancel releases the item.
#include "kitgui.h"

#include "scriptedlink.h"
#include <navdisplay/hiding.h>
#include <navwidgets/limitsbox.h>

using namespace kitgui;

namespace {

class ExpandQueryGui : public KitGui {
protected:
    // Runs `drive` on the limits dialog once it shows.
    void whenShown(std::function<void(LimitsBox *)> drive)
    {
        after_ = std::make_unique<After>(10, [this, drive] {
            LimitsBox *box = nullptr;
            ASSERT_TRUE(waitFor([&] {
                box = dynamic_cast<LimitsBox *>(notifier.currentModal());
                return box && viewable(box->okButton()->widget());
            }));
            drive(box);
        });
    }
    std::unique_ptr<After> after_;
};

TEST_F(ExpandQueryGui, TheBoundsTypedReachTheEngine)
{
    start();
    ApplicationDatabase db("expand", 0, 0, 2000, 0);
    ScriptedLink engine(db, {{"expanded_data", ""}, {"dataview_free", ""}, {"expanded_data", ""}});
    ASSERT_TRUE(engine.connected());
    ExpandQuery q(db);

    whenShown([this](LimitsBox *box) {
        box->lowerEdit()->putText("3");
        box->upperEdit()->putText("8");
        shot("expand-query");
        click(box->okButton()->widget());
    });
    char first[] = "5d;";
    q.expand_query(first);
    EXPECT_EQ(q.prevLower(), 3);
    EXPECT_EQ(q.prevUpper(), 8);

    whenShown([this](LimitsBox *box) { click(box->cancelButton()->widget()); });
    char second[] = "6e;";
    q.expand_query(second);

    // Typed as the user types: a click in each field, the bounds, and
    // Return in the upper one, which is OK.
    whenShown([this](LimitsBox *box) {
        click(box->lowerEdit()->widget());
        xdo("key ctrl+a BackSpace type 2");
        click(box->upperEdit()->widget());
        xdo("key ctrl+a BackSpace type 9");
        xdo("key Return");
        if (!waitFor([] { return !dynamic_cast<LimitsBox *>(notifier.currentModal()); }, 5000)) {
            ADD_FAILURE() << "Return left the limits dialog up";
            click(box->okButton()->widget());
        }
    });
    char third[] = "7f;";
    q.expand_query(third);
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"expand_query_response=5d;3;8;", "free_dataview=6e;",
                                                         "expand_query_response=7f;2;9;"}));
}

}  // namespace
