#include "app/program.h"

#include <utility>

#include "app/plugin_window.h"
#include "app/process_exit.h"
#include "framework/application.h"

namespace quenbrel {

int RunPlugin(platform::Windowing& windowing, std::function<std::string()> executableFolder,
              PluginOptions options) {
  TApplication application(windowing);
  Application->Initialize();
  Application->SetTitle("quenbrel");
  Application->CreateForm(Form1, std::move(executableFolder), options.standFree);
  Application->Run();
  // The application's exit work destroys the form, which saves its place.
  const bool exitWorkFailed = application.DestroyForms();
  return ExitStatusFor(exitWorkFailed, windowing.EndRequested());
}

}  // namespace quenbrel
