#include "app/program.h"

#include <utility>

#include "app/plugin_window.h"
#include "framework/application.h"

namespace quenbrel {

int RunPlugin(platform::Windowing& windowing, std::function<std::string()> executableFolder) {
  TApplication application(windowing);
  Application->Initialize();
  Application->SetTitle("quenbrel");
  Application->CreateForm(Form1, std::move(executableFolder));
  Application->Run();
  return 0;
}  // the application's exit work destroys the form here

}  // namespace quenbrel
