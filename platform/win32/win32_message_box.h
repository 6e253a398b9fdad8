// A message box on a thread of its own, so that the GUI thread's message loop goes on while it is
// open. The box is owned by the application window (it stays above it, and the system knows whose
// it is), stands topmost and takes the foreground, so that at logon it cannot sit unseen behind
// other windows while the program waits for it.
//
// The thread is always joined: a box still open when its record goes (the program ends) is closed
// first, and the wait for its thread keeps handling the messages that the box's thread sends to
// the GUI thread's windows (the owner's re-enabling), so that neither waits on the other.
#pragma once

#include <atomic>
#include <string>

#include "platform/windowing.h"

namespace quenbrel::platform {

class Win32MessageBox {
 public:
  // Opens the box at once; guiThread hears a WM_NULL when it is answered.
  Win32MessageBox(std::string text, std::string caption, MessageBoxIcon icon, HWND owner,
                  DWORD guiThread);
  // Closes the box if it is still open, and waits for its thread.
  ~Win32MessageBox();
  Win32MessageBox(const Win32MessageBox&) = delete;
  Win32MessageBox& operator=(const Win32MessageBox&) = delete;

  bool Open() const { return open_.load(); }
  // The styles the box is opened with.
  static UINT Style(MessageBoxIcon icon);

 private:
  static DWORD WINAPI Run(void* self);
  // Asks the box's dialog to close as an OK would.
  void Close();

  std::string text_;
  std::string caption_;
  UINT style_;
  HWND owner_;
  DWORD guiThread_;
  std::atomic<bool> open_{true};
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
};

}  // namespace quenbrel::platform
