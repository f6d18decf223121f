#include "app/core/separator_choice.h"

#include <gtest/gtest.h>

using namespace app;

TEST(SeparatorChoice, DeclineShowsStoredOrTheSeparatorInForce) {
    struct Case {
        int32_t stored;
        char inForce;
        int button;
    } cases[] = {
        {0, ';', 0},   {1, ',', 1}, {2, ';', 2},   // the stored choice wins
        {7, ',', 0},   {7, ' ', 2}, {-1, ';', 1},  // out of range: the one in force
        {7, '\0', -1},                             // nothing in force: no button
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeparatorIndexAfterDecline(c.stored, c.inForce), c.button) << c.stored << " '" << c.inForce << "'";
    EXPECT_EQ(SeparatorOfStoredValue(2), ' ');
    EXPECT_EQ(SeparatorOfStoredValue(3), '\0');
    EXPECT_EQ(SeparatorIndexOf('x'), -1);
}
