#define QUENBREL_CALLS_SYSTEM_DIRECTLY 1  // the box is user32's own
#include "platform/win32/win32_message_box.h"

#include <utility>

#include "platform/win32/win32_text.h"

namespace quenbrel::platform {
namespace {

// How often the wait for a box being closed asks it again: it may not have come up yet when
// the close is asked for.
constexpr DWORD kCloseRetryMs = 50;

BOOL CALLBACK RememberDialog(HWND window, LPARAM found) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

UINT Win32MessageBox::Style(MessageBoxIcon icon) {
  return MB_OK | MB_TOPMOST | MB_SETFOREGROUND |
         (icon == MessageBoxIcon::kError ? MB_ICONERROR : 0u);
}

Win32MessageBox::Win32MessageBox(std::string text, std::string caption, MessageBoxIcon icon,
                                 HWND owner, DWORD guiThread)
    : text_(std::move(text)),
      caption_(std::move(caption)),
      style_(Style(icon)),
      owner_(owner),
      guiThread_(guiThread) {
  thread_ = CreateThread(nullptr, 0, &Win32MessageBox::Run, this, 0, &threadId_);
  if (thread_ == nullptr) open_ = false;  // no box: nobody waits for an answer
}

Win32MessageBox::~Win32MessageBox() {
  if (thread_ == nullptr) return;
  for (;;) {
    if (open_) Close();
    const DWORD woke = MsgWaitForMultipleObjects(1, &thread_, FALSE, kCloseRetryMs, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (woke == WAIT_OBJECT_0 + 1) {
      // What the box's thread sends to our windows (the owner enabled again) is handled here.
      MSG sent{};
      PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  CloseHandle(thread_);
}

DWORD WINAPI Win32MessageBox::Run(void* self) {
  auto& box = *static_cast<Win32MessageBox*>(self);
  const DWORD guiThread = box.guiThread_;
  // The texts are UTF-8 (a path in a folder named run-Ω, say): the wide call shows them whole.
  MessageBoxW(box.owner_, WideFromUtf8(box.text_).c_str(), WideFromUtf8(box.caption_).c_str(),
              box.style_);
  box.open_ = false;
  PostThreadMessageA(guiThread, WM_NULL, 0, 0);  // the framework's loop checks the box again
  return 0;
}

void Win32MessageBox::Close() {
  HWND dialog = nullptr;
  EnumThreadWindows(threadId_, &RememberDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog != nullptr)
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

}  // namespace quenbrel::platform
