/*
 * Queues scripted input as closures and runs one per delivery; controls are looked up by id only
 * when their step runs, and refusals are counted rather than stopping the script.
 */
#include "platform/dialog/scripted_source.h"

#include <utility>

namespace sfdialog {

ScriptedSource& ScriptedSource::select(int controlId, int index) {
  steps_.push_back([this, controlId, index](HWND dialog) {
    if (!user_select(GetDlgItem(dialog, controlId), index)) ++refused_;
  });
  return *this;
}

ScriptedSource& ScriptedSource::click(int controlId) {
  steps_.push_back([this, controlId](HWND dialog) {
    if (!user_click(GetDlgItem(dialog, controlId))) ++refused_;
  });
  return *this;
}

ScriptedSource& ScriptedSource::close_command() {
  steps_.push_back([](HWND dialog) { user_close(dialog); });
  return *this;
}

ScriptedSource& ScriptedSource::inspect(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

bool ScriptedSource::deliver(HWND dialog) {
  if (steps_.empty()) return false;
  // Taken off the queue before it runs, so a step may queue more steps or cause another delivery.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  step(dialog);
  return true;
}

}  // namespace sfdialog
