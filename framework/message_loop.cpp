#include "framework/message_loop.h"

#include <utility>

#include "framework/exception.h"
#include "framework/window_system.h"

namespace quenbrel {
namespace {
MessageLoop* current = nullptr;

platform::Windowing& InstalledWindowSystem() {
  platform::Windowing* windowing = WindowSystem();
  if (windowing == nullptr) throw Exception("no window system is installed");
  return *windowing;
}

}  // namespace

MessageLoop::MessageLoop() : windowing_(InstalledWindowSystem()), previous_(current) {
  current = this;
  InstallSentMessageHandler();
}

MessageLoop::~MessageLoop() {
  current = previous_;
  if (previous_ != nullptr && &previous_->windowing_ == &windowing_) {
    previous_->InstallSentMessageHandler();
  } else {
    windowing_.SetSentMessageHandler(nullptr);
  }
}

void MessageLoop::InstallSentMessageHandler() {
  windowing_.SetSentMessageHandler([this](const platform::Message& message) -> LRESULT {
    try {
      return Send(message.window, message.message, message.wParam, message.lParam);
    } catch (const std::exception& error) {
      if (exceptionHandler_) exceptionHandler_(error);
      return 0;
    }
  });
}

MessageLoop* CurrentMessageLoop() { return current; }

void MessageLoop::Register(HWND window, WindowProc procedure) {
  procedures_[window] = std::make_shared<WindowProc>(std::move(procedure));
}

void MessageLoop::Unregister(HWND window) { procedures_.erase(window); }

bool MessageLoop::IsRegistered(HWND window) const { return procedures_.count(window) != 0; }

LRESULT MessageLoop::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = procedures_.find(window);
  if (found == procedures_.end()) return 0;
  // Keep the procedure alive for the call: it may free its object and unregister its window.
  std::shared_ptr<WindowProc> procedure = found->second;
  return (*procedure)(message, wParam, lParam);
}

void MessageLoop::Dispatch(const platform::Message& message) {
  if (message.window == nullptr) return;  // wake-ups and thread messages carry no work
  if (!exceptionHandler_) {
    Send(message.window, message.message, message.wParam, message.lParam);
    return;
  }
  try {
    Send(message.window, message.message, message.wParam, message.lParam);
  } catch (const std::exception& error) {
    exceptionHandler_(error);
  }
}

void MessageLoop::QueueIdleWork(const void* owner, std::function<void()> work) {
  for (const auto& entry : idleWork_) {
    if (entry.first == owner) return;
  }
  idleWork_.emplace_back(owner, std::move(work));
}

void MessageLoop::CancelIdleWork(const void* owner) {
  std::erase_if(idleWork_, [owner](const auto& entry) { return entry.first == owner; });
}

void MessageLoop::RunIdleWork() {
  // Work queued by idle work (a layout's presentation) runs in the same idle moment, in a few
  // passes at most, so that work which keeps queueing itself cannot hold the loop.
  for (int pass = 0; pass < kIdlePasses && !idleWork_.empty(); ++pass) RunIdleWorkPass();
}

void MessageLoop::RunIdleWorkPass() {
  // One entry at a time, taken out before it runs: the work may cancel other entries (its owner
  // freeing another) or queue new ones, which wait for the next pass.
  for (std::size_t left = idleWork_.size(); left > 0 && !idleWork_.empty(); --left) {
    std::function<void()> run = std::move(idleWork_.front().second);
    idleWork_.erase(idleWork_.begin());
    if (!exceptionHandler_) {
      run();
      continue;
    }
    try {
      run();
    } catch (const std::exception& error) {
      exceptionHandler_(error);
    }
  }
}

bool MessageLoop::HandleMessage() {
  platform::Message message;
  if (!windowing_.Peek(message)) {
    RunIdleWork();
    message = windowing_.Next();
  }
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  Dispatch(message);
  return true;
}

void MessageLoop::ProcessMessages() {
  platform::Message message;
  while (windowing_.Peek(message)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    Dispatch(message);
  }
}

HWND AllocateHWnd(WindowProc procedure) {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr) return nullptr;
  HWND window = loop->Windowing().Create({platform::WindowKind::kUtility, "TPUtilWindow", "", {}});
  if (window != nullptr) loop->Register(window, std::move(procedure));
  return window;
}

void DeallocateHWnd(HWND window) {
  MessageLoop* loop = CurrentMessageLoop();
  if (loop == nullptr || window == nullptr) return;
  loop->Unregister(window);
  loop->Windowing().Destroy(window);
}

}  // namespace quenbrel
