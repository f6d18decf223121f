#pragma once
// Which separator button the Options tab shows: the choice stored in
// [Prompts] "Separator" (0 ",", 1 ";", 2 " ") or, when the stored value is
// none of these, the separator in force.

#include <cstdint>

namespace app {

// 0, 1 or 2 for ',', ';', ' '; -1 for any other character.
int SeparatorIndexOf(char separator);

// The separator of a stored value 0..2; '\0' for any other value.
char SeparatorOfStoredValue(int32_t stored);

// After the user declined a change: the stored value when it names a
// separator, otherwise the button of the separator in force (-1 when that
// is none of the three either).
int SeparatorIndexAfterDecline(int32_t stored, char inForce);

}  // namespace app
