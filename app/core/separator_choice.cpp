/*
 * Maps the three tag separators to button indexes 0..2 and back, and picks the button shown after
 * the user declines a change.
 */
#include "app/core/separator_choice.h"

#include "formats/tag_list.h"

namespace app {

int SeparatorIndexOf(char separator) {
    for (int i = 0; i < 3; ++i)
        if (formats::kTagSeparators[i] == separator) return i;
    return -1;
}

char SeparatorOfStoredValue(int32_t stored) {
    return stored >= 0 && stored <= 2 ? formats::kTagSeparators[stored] : '\0';
}

int SeparatorIndexAfterDecline(int32_t stored, char inForce) {
    // A stored value outside 0..2, such as 5, falls back to the index of the separator in force.
    return SeparatorOfStoredValue(stored) ? static_cast<int>(stored) : SeparatorIndexOf(inForce);
}

}  // namespace app
