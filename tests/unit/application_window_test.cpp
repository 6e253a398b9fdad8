// The application's own window: it carries the taskbar entry, so it has the application's title,
// and a close request to it (the taskbar's "Close window", a task list's End task) ends the
// program as a close of the main form does.
#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/form.h"
#include "platform/backends.h"
#include "platform/sim/sim_desktop.h"

namespace quenbrel {
namespace {

TEST(ApplicationWindow, HasTheApplicationsTitle) {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  TApplication application;
  application.SetTitle("quenbrel");
  ASSERT_NE(desktop.Info(application.Handle()), nullptr);
  EXPECT_EQ(desktop.Info(application.Handle())->title, "quenbrel");
}

TEST(ApplicationWindow, ACloseRequestToItEndsTheProgramWithTheExitWork) {
  platform::SimDesktop desktop;
  platform::ScopedBackends backends{{&desktop, nullptr}};
  TApplication application;
  TForm* form = nullptr;
  application.CreateForm(form);
  int destroyEvents = 0;
  form->OnDestroy = [&destroyEvents](TComponent&) { ++destroyEvents; };
  form->Show();
  desktop.RequestClose(application.Handle());
  application.HandleMessage();
  EXPECT_FALSE(form->Showing());
  application.HandleMessage();
  EXPECT_TRUE(application.Terminated());
  EXPECT_FALSE(application.DestroyForms());
  EXPECT_EQ(destroyEvents, 1);
}

}  // namespace
}  // namespace quenbrel
