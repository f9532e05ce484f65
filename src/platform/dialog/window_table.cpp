#include "platform/dialog/window_table.h"

#include <map>
#include <memory>

namespace sfdialog {
namespace {

struct WindowTable {
  std::map<UINT_PTR, std::unique_ptr<Window>> windows;
  UINT_PTR nextHandle = 0x100;
  HWND active = nullptr;
};

WindowTable& table() {
  static WindowTable instance;
  return instance;
}

UINT_PTR key_of(HWND handle) { return reinterpret_cast<UINT_PTR>(handle); }

}  // namespace

Window* find_window(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto found = table().windows.find(key_of(handle));
  return found == table().windows.end() ? nullptr : found->second.get();
}

Window& new_window(WindowKind kind, HWND parent) {
  WindowTable& windows = table();
  auto window = std::make_unique<Window>();
  UINT_PTR key = windows.nextHandle++;
  window->handle = reinterpret_cast<HWND>(key);
  window->kind = kind;
  window->parent = parent;
  Window& created = *window;
  windows.windows.emplace(key, std::move(window));
  if (Window* owner = find_window(parent)) owner->children.push_back(created.handle);
  return created;
}

void forget_window(HWND handle) {
  WindowTable& windows = table();
  Window* window = find_window(handle);
  if (window == nullptr) return;
  if (Window* owner = find_window(window->parent)) std::erase(owner->children, handle);
  if (windows.active == handle) windows.active = nullptr;
  windows.windows.erase(key_of(handle));
}

int live_window_count() { return static_cast<int>(table().windows.size()); }

void mark_active(HWND handle) { table().active = handle; }

HWND active_window() { return find_window(table().active) != nullptr ? table().active : nullptr; }

int window_count() { return live_window_count(); }

}  // namespace sfdialog
