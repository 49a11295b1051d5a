#pragma once

#include "foundation/actions/key_combo.h"
#include "foundation/raw_value.h"

#include <array>
#include <utility>

namespace pictavo {

// The keys that act on the card under the pointer while it rests over the quick panel.
enum class QuickHoverKey { copy, copyText, save, saveAs, edit, pin, close, escape, quickLook, restore, recognize,
                           beautify, copyLink, delete_ };

template <>
struct RawValues<QuickHoverKey> {
  static constexpr auto entries = positionalRawValues<QuickHoverKey, 14>();
};

inline constexpr std::array<std::pair<QuickHoverKey, KeyCombo>, 14> quickHoverKeyCombos = {{
    {QuickHoverKey::copy, {8, KeyCombo::command}},
    {QuickHoverKey::copyText, {8, KeyCombo::command | KeyCombo::shift}},
    {QuickHoverKey::save, {1, KeyCombo::command}},
    {QuickHoverKey::saveAs, {1, KeyCombo::command | KeyCombo::shift}},
    {QuickHoverKey::edit, {14, KeyCombo::command}},
    {QuickHoverKey::pin, {35, KeyCombo::command}},
    {QuickHoverKey::close, {13, KeyCombo::command}},
    {QuickHoverKey::escape, {53, 0}},
    {QuickHoverKey::quickLook, {49, 0}},
    {QuickHoverKey::restore, {6, KeyCombo::command}},
    {QuickHoverKey::recognize, {17, KeyCombo::command}},
    {QuickHoverKey::beautify, {11, KeyCombo::command}},
    {QuickHoverKey::copyLink, {37, KeyCombo::command}},
    {QuickHoverKey::delete_, {51, KeyCombo::command}},
}};

// Return and keypad Enter confirm a shown delete question.
inline constexpr std::array<KeyCombo, 2> quickAnswerCombos = {{{36, 0}, {76, 0}}};

}  // namespace pictavo
