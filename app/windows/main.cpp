// quenbrel for Windows: the skinned volume slider on Win32 and the system's mixer (winmm). Start
// reading at RunPlugin (app/program.cpp); the backends installed here are the only part that
// knows which desktop it runs on. It takes no command line; its settings are in quenbrel.ini
// beside the executable, or in %APPDATA%\quenbrel\ where no file can be made beside it.
#include <exception>
#include <memory>

#include "app/program.h"
#include "app/settings_folder.h"
#include "platform/backends.h"
#include "platform/multimedia_backend.h"
#include "platform/win32/win32_multimedia.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_windowing.h"
#include "platform/win_types.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::unique_ptr<quenbrel::platform::Windowing> windowing =
      quenbrel::platform::CreateWin32Windowing();
  std::unique_ptr<quenbrel::platform::Multimedia> multimedia =
      quenbrel::platform::CreateWin32Multimedia();
  quenbrel::platform::ScopedBackends backends{{windowing.get(), multimedia.get()}};
  try {
    return quenbrel::RunPlugin([] { return quenbrel::SettingsFolder(); });
  } catch (const std::exception& failure) {
    // Nothing else can report it: a GUI program has no console.
    MessageBoxW(nullptr, quenbrel::platform::WideFromUtf8(failure.what()).c_str(), L"quenbrel",
                MB_OK | MB_ICONERROR);
    return 1;
  }
}
