#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/form.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel {
namespace {

struct CountingForm : TForm {
  CountingForm() {
    OnDestroy = [this](TComponent&) { ++destroyEvents; };
  }
  int destroyEvents = 0;
};

// The end of the session: the system may end the process right after the form heard it, so the
// form's exit work (its OnDestroy saves the window's place) runs then, and only once.
TEST(FormSessionEnd, RunsTheExitWorkAtOnceAndOnlyOnce) {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  int destroyEvents = -1;
  {
    TApplication application;
    CountingForm* form = nullptr;
    application.CreateForm(form);
    form->Show();
    form->Perform(WM_ENDSESSION, FALSE, 0);  // the session goes on
    EXPECT_EQ(form->destroyEvents, 0);
    EXPECT_TRUE(form->Showing());

    form->Perform(WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(form->destroyEvents, 1);
    EXPECT_FALSE(form->Showing());
    application.HandleMessage();
    EXPECT_TRUE(application.Terminated());
    form->OnDestroy = [&destroyEvents, form](TComponent&) {
      destroyEvents = form->destroyEvents + 1;
    };
  }
  EXPECT_EQ(destroyEvents, -1);  // the application's exit work did not run OnDestroy again
}

}  // namespace
}  // namespace quenbrel
