// A headless source of user input: a queue of steps run one per delivery, for
// tests and for hosts without a screen. Steps address controls by id within
// the dialog they are delivered to; an inspection step can read anything.
#pragma once

#include <deque>
#include <functional>

#include "platform/dialog/dialog_layer.h"

namespace sfdialog {

class SFDIALOG_API ScriptedSource : public EventSource {
 public:
  using Step = std::function<void(HWND dialog)>;

  // Picks entry `index` of the list `controlId`.
  ScriptedSource& select(int controlId, int index);
  // Presses the button `controlId`.
  ScriptedSource& click(int controlId);
  // The dialog's close command.
  ScriptedSource& close_command();
  // Runs `step` with the dialog (to read back its state).
  ScriptedSource& inspect(Step step);

  bool open() override { return true; }
  bool deliver(HWND dialog) override;
  void close() override {}

  std::size_t pending() const { return steps_.size(); }
  // Selections and clicks that found no control, or one that refused them
  // (hidden, disabled, index out of range).
  int refused() const { return refused_; }

 private:
  std::deque<Step> steps_;
  int refused_ = 0;
};

}  // namespace sfdialog
