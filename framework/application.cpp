/*
 * Ties a message loop, a hidden window and the owned forms into one lifetime. Construction
 * registers the window with the loop and routes the loop's exceptions to ShowException; Run
 * handles messages until the loop has ended, which Terminate brings about by posting WM_QUIT.
 * Tear-down goes through DestroyForms, and meanwhile destroyingForms_ makes ShowException record
 * that an error occurred, which becomes the return value.
 */
#include "framework/application.h"

#include "framework/dialogs.h"
#include "framework/error_report.h"
#include "platform/diagnostics.h"

namespace quenbrel {

TApplication* Application = nullptr;

TApplication::TApplication() : previous_(Application) {
  Application = this;
  handle_ = Windowing().Create({platform::WindowKind::kApplication, "TApplication", "", {}});
  if (handle_ != nullptr) {
    loop_.Register(handle_, [this](UINT message, WPARAM wParam, LPARAM lParam) {
      return WndProc(message, wParam, lParam);
    });
  }
  loop_.SetExceptionHandler([this](const std::exception& error) { ShowException(error); });
}

// Forms go first, while the loop, the window and the global pointer are still in place for their
// handlers.
TApplication::~TApplication() {
  DestroyForms();
  loop_.Unregister(handle_);
  Windowing().Destroy(handle_);
  Application = previous_;
}

bool TApplication::DestroyForms() {
  if (formsDestroyed_) return errorWhileDestroying_;
  // Set before any handler runs, so a nested call returns at once instead of starting over.
  formsDestroyed_ = true;
  destroyingForms_ = true;
  // This pass frees nothing itself, so a form's exit work can still reach the other forms.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i))) form->BeforeDestruction();
  }
  // The forms themselves go with the components, while the loop still exists.
  while (ComponentCount() > 0) Components(ComponentCount() - 1)->Free();
  destroyingForms_ = false;
  return errorWhileDestroying_;
}

void TApplication::RunExitWorkOf(TForm& form) {
  // Restoring the old value, not false, keeps the flag up when this runs inside DestroyForms.
  const bool wasDestroying = destroyingForms_;
  destroyingForms_ = true;
  form.BeforeDestruction();
  destroyingForms_ = wasDestroying;
}

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  if (handle_ != nullptr) Windowing().SetTitle(handle_, title_);
}

LRESULT TApplication::WndProc(UINT message, WPARAM, LPARAM) {
  if (message != WM_CLOSE) return 0;
  // The same end as a close request to the main form: it is hidden and the loop ends; the exit
  // work saves its place.
  if (mainForm_ != nullptr) {
    mainForm_->Perform(WM_CLOSE, 0, 0);
  } else {
    Terminate();
  }
  return 0;
}

void TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  while (!loop_.Terminated()) loop_.HandleMessage();
}

void TApplication::Terminate() { Windowing().Post({nullptr, WM_QUIT, 0, 0}); }

void TApplication::ShowException(const std::exception& error) {
  if (destroyingForms_) errorWhileDestroying_ = true;
  RunMessageBox(ErrorReportText(error), title_, platform::MessageBoxIcon::kError);
}

void TApplication::ReportLine(std::string_view text) const {
  diagnostics::WriteLine(title_ + ": " + std::string(text));
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  // Without this, Run and WndProc would follow a pointer to a freed form.
  if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

}  // namespace quenbrel
