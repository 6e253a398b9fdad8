// TApplication: the one application object. It owns the message loop and the application's own
// hidden window (which carries the taskbar entry), creates the forms, runs the loop until told to
// end, reports errors that escape event handlers, and at exit destroys its forms.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/component.h"
#include "framework/form.h"
#include "framework/message_loop.h"
#include "platform/windowing.h"

namespace quenbrel {

class TApplication : public TComponent {
 public:
  // Becomes the current application (Application) for its lifetime, on the installed window
  // system.
  TApplication();
  // Does the exit work if DestroyForms has not.
  ~TApplication() override;

  // The exit work, once: every form is hidden and its OnDestroy runs, then the forms and their
  // components are destroyed, last created first. Returns whether an error was reported on the
  // way (a save that failed).
  bool DestroyForms();
  // The exit work of one form ahead of the rest (the session ends, and the process may be ended
  // at any moment after): the form is hidden and its OnDestroy runs; an error reported meanwhile
  // counts as one of the exit work's.
  void RunExitWorkOf(TForm& form);

  void Initialize() {}
  const std::string& Title() const { return title_; }
  // Also the title of the application's window, the text of its taskbar entry.
  void SetTitle(std::string title);
  // The application's own window. A close request to it (the taskbar's "Close window", a task
  // list's End task) closes the main form, which ends the program in order.
  HWND Handle() const { return handle_; }
  TForm* MainForm() const { return mainForm_; }
  MessageLoop& Loop() { return loop_; }
  platform::Windowing& Windowing() const { return loop_.Windowing(); }

  // Creates a form of class T owned by the application: its constructor loads its components,
  // then its creation event runs, then its window is created; the first form becomes the main one.
  template <class T, class... Args>
  void CreateForm(T*& reference, Args&&... args) {
    T& form = CreateComponent<T>(*this, std::forward<Args>(args)...);
    reference = &form;
    form.DoCreate();
    form.CreateHandle();
    if (mainForm_ == nullptr) mainForm_ = &form;
  }

  // Shows the main form (its OnShow runs before it is seen), then handles messages until the
  // application is told to end.
  void Run();
  void ProcessMessages() { loop_.ProcessMessages(); }
  void HandleMessage() { loop_.HandleMessage(); }
  bool Terminated() const { return loop_.Terminated(); }
  // Ends the loop after the messages already queued (PostQuitMessage).
  void Terminate();

  // The default error report: the error's message (ErrorReportText) in a modal box with the
  // application title as caption and an error icon. Once the window system has asked the program
  // to end for any reason but a user's (a termination signal, the end of the session, the display
  // gone), nobody may be there to answer a box: the report is the line "<title>: <text>" where
  // the window system puts such reports (stderr, and on Windows the debugger's output too).
  void ShowException(const std::exception& error);

  // A line for whoever looks after the program, "<title>: <text>", on stderr: where the reports
  // go that nobody is there to answer, and where a notice goes that needs no answer.
  void ReportLine(std::string_view text) const;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  MessageLoop loop_;
  TApplication* previous_;
  std::string title_;
  HWND handle_ = nullptr;
  TForm* mainForm_ = nullptr;
  bool formsDestroyed_ = false;
  bool destroyingForms_ = false;
  bool errorWhileDestroying_ = false;
};

// The running program's application object; nullptr where none exists.
extern TApplication* Application;

}  // namespace quenbrel
