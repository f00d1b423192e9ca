// What the assistant's tests do with it as its user would: open it as the
// main window's load does, go from the introduction to a topic and press
// Continue (the tour then runs inside that click, while a script of the
// test plays the user from the loop's timer), and read its marks back.
#pragma once

#include "kitgui.h"

#include <navfilters/assistant.h>

template <class Base>
class AssistantDriving : public Base {
protected:
    AssistantControl *openAssistant(AssistantHost *host, DisplayMgr *dm)
    {
        assistant_control = AssistantControl::CreateAssistantControl(host, dm);
        EXPECT_NE(assistant_control, nullptr);
        EXPECT_TRUE(assistant_control &&
                    this->waitFor([&] { return this->viewable(assistant_control->continue_button->widget()); }));
        return assistant_control;
    }
    // To the control screen and the topic, then Continue.
    void startTour(AssistantControl *a, int topic)
    {
        if (a->screen == AssistantControl::IntroScreen) {
            this->click(a->continue_button->widget());
            ASSERT_TRUE(this->waitFor([&] { return a->screen == AssistantControl::ControlScreen; }));
        }
        EXPECT_FALSE(a->continue_button->isEnabled()) << "no topic chosen yet";
        this->click(a->topic_radios[topic]->widget());
        ASSERT_TRUE(this->waitFor([&] { return a->topic == topic && a->continue_button->isEnabled(); }));
        this->click(a->continue_button->widget());
    }
    // Framed in red: the control's corner pixel is the frame's colour.
    static bool framedRed(Widget w) { return w && kitgui::widgetPixel(w, 1, 1) == 0xff0000; }
    // The tour is over and shows its last step (press Run).
    static bool lastStepShown(AssistantControl *a)
    {
        return a->idle && a->final_step_shown && a->current_item == 1 && !a->continue_button->isEnabled();
    }
};
