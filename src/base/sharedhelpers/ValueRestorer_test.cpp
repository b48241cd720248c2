/*
 * Checks that a guard puts the old value back at scope end and ignores a null pointer, and that
 * PrependChar also works on an empty text.
 */
#include "base/sharedhelpers/ValueRestorer.h"

#include <gtest/gtest.h>

TEST(ValueRestorer, PutsTheValueBackAtScopeEnd) {
    int n = 5;
    bool flag = false;
    {
        CValueRestorer<int> keepN(&n, 9);
        // This form stores nothing itself; the later assignment is what gets undone.
        CValueRestorer<bool> keepFlag(&flag);
        EXPECT_EQ(n, 9);
        flag = true;
    }
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(flag);
}

TEST(ValueRestorer, NullPointerRestoresNothing) {
    // A guard over no value must neither read nor write through the pointer.
    { CValueRestorer<bool> keep(nullptr, true); }
    { CValueRestorer<int> keep(nullptr); }
    SUCCEED();
}

TEST(ValueRestorer, PrependCharPutsOneCharacterFirst) {
    EXPECT_EQ(PrependChar(' ', "Clip"), " Clip");
    EXPECT_EQ(PrependChar('#', ""), "#");
}
