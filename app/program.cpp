#include "app/program.h"

#include <utility>

#include "app/plugin_window.h"
#include "app/process_exit.h"
#include "framework/application.h"
#include "framework/window_system.h"

namespace quenbrel {

int RunPlugin(std::function<std::string()> executableFolder, PluginOptions options) {
  TApplication application;
  Application->Initialize();
  Application->SetTitle("quenbrel");
  Application->CreateForm(Form1, std::move(executableFolder), options.standFree);
  Application->Run();
  // The application's exit work destroys the form, which saves its place.
  const bool exitWorkFailed = application.DestroyForms();
  return ExitStatusFor(exitWorkFailed, EndRequested());
}

}  // namespace quenbrel
