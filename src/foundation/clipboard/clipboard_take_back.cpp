#include "foundation/clipboard/clipboard_take_back.h"

namespace pictavo::ClipboardTakeBack {
namespace {

std::function<bool()>& installed() {
  static std::function<bool()> check;
  return check;
}

}  // namespace

void setCheck(std::function<bool()> check) { installed() = std::move(check); }

bool isCurrentChange() {
  const auto& check = installed();
  return check && check();
}

}  // namespace pictavo::ClipboardTakeBack
