// The match mode of a search: which of the 検索条件 option buttons is on, or none.
#pragma once

#include <array>
#include <cstddef>

namespace norvik {

enum class MatchMode {
  None = 0,     // no option button on
  Exact = 1,    // 完全一致
  Prefix = 2,   // 前方一致
  Suffix = 3,   // 後方一致
  Partial = 4,  // 部分一致
};

// The option buttons' modes, top to bottom (the settings file's OpValue1 to OpValue4).
inline constexpr std::array<MatchMode, 4> kButtonModes{MatchMode::Exact, MatchMode::Prefix,
                                                       MatchMode::Suffix, MatchMode::Partial};
// A button's mode's place in kButtonModes; mode is not None.
inline constexpr std::size_t ButtonIndex(MatchMode mode) {
  return static_cast<std::size_t>(mode) - 1;
}

}  // namespace norvik
