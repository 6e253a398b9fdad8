// The GUI thread's message loop: takes each message from the window system and hands it to the
// procedure of the window it is addressed to. Window procedures are registered per handle; a
// procedure may free the object it belongs to, and unregister its own window, while it runs.
//
// Idle work (a form's deferred composition) runs once the queue is empty, just before the loop
// would wait: whatever a pass of messages changed is drawn once, after the last of them.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/win_types.h"
#include "platform/windowing.h"

namespace quenbrel {

using WindowProc = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

class MessageLoop {
 public:
  // Becomes the current loop for its lifetime (the application object owns the program's; each
  // test makes its own), putting the previous one back when it ends. It runs on the installed
  // window system (WindowSystem()); without one there is no loop (Exception).
  MessageLoop();
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The window system the loop waits on: the one installed when it was made.
  platform::Windowing& Windowing() const { return windowing_; }

  void Register(HWND window, WindowProc procedure);
  void Unregister(HWND window);
  bool IsRegistered(HWND window) const;

  // Calls the window's procedure at once; 0 for a window without one.
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Waits for one message and dispatches it. Returns false when it was WM_QUIT, which also marks
  // the loop as terminated.
  bool HandleMessage();
  // Dispatches every message queued now, without waiting (Application.ProcessMessages). A WM_QUIT
  // among them marks the loop as terminated and is not dispatched.
  void ProcessMessages();
  bool Terminated() const { return terminated_; }
  void Terminate() { terminated_ = true; }

  // Queues work for the moment the queue is empty; one entry per owner, so queueing again before
  // it ran changes nothing. The work may queue more (it runs at the next idle moment).
  void QueueIdleWork(const void* owner, std::function<void()> work);
  void CancelIdleWork(const void* owner);
  bool HasIdleWork() const { return !idleWork_.empty(); }
  // Runs the work queued now, in the order it was queued, then what that work queued.
  void RunIdleWork();

  // Hands one message to its window's procedure. An error that escapes the procedure goes to
  // the exception handler (the application's error report) where one is set.
  void Dispatch(const platform::Message& message);
  void SetExceptionHandler(std::function<void(const std::exception&)> handler) {
    exceptionHandler_ = std::move(handler);
  }

 private:
  // Lets the window system hand its sent messages to this loop's procedures.
  void InstallSentMessageHandler();

  platform::Windowing& windowing_;
  MessageLoop* previous_;
  bool terminated_ = false;
  // Shared so that a procedure stays alive while it runs even if its window is unregistered.
  std::unordered_map<HWND, std::shared_ptr<WindowProc>> procedures_;
  std::function<void(const std::exception&)> exceptionHandler_;
  std::vector<std::pair<const void*, std::function<void()>>> idleWork_;
  static constexpr int kIdlePasses = 4;
  void RunIdleWorkPass();
};

// The running program's message loop; nullptr when none exists.
MessageLoop* CurrentMessageLoop();

// A hidden utility window of the current message loop whose procedure is a method of an object;
// returns nullptr when there is no loop.
HWND AllocateHWnd(WindowProc procedure);
void DeallocateHWnd(HWND window);

}  // namespace quenbrel
