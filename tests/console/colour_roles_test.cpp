// The colour roles: what each sets, what a role that keeps a colour leaves, and the
// roles that must stay apart on a terminal without colour.
#include <gtest/gtest.h>

#include "console/colour_roles.h"
#include "tests/support/test_support.h"

namespace {

std::uint8_t printedAttr(Console& c) {
    gotoXY(c, 1, 1);
    printText(c, "x");
    return cellAttr(c, 1, 1);
}

TEST(ColourRoles, ARoleThatKeepsAColourLeavesIt) {
    auto rig = makeTestRig();
    Console& c = rig->console();
    useColours(c, ColourRole::Heading);
    useColours(c, ColourRole::RowSwitchedOn);  // rows keep the list's background
    EXPECT_EQ(printedAttr(c), (LightGrey << 4) | Green);
    useColours(c, ColourRole::Highlight);
    useColours(c, ColourRole::StatusAlert);  // the alert keeps the text colour
    EXPECT_EQ(printedAttr(c), (LightGrey << 4) | White);
    useColours(c, ColourRole::Text);
    EXPECT_EQ(printedAttr(c), White);
}

// Monochrome and NO_COLOR show a background that is not black in reverse video: the
// frame's roles must have one, plain text must not, and the highlight must differ from
// the rows around it in 16 colours.
TEST(ColourRoles, TheFrameStaysApartFromTextWithoutColour) {
    for (ColourRole framed : {ColourRole::Banner, ColourRole::Heading, ColourRole::StatusInfo, ColourRole::StatusNotice,
                              ColourRole::Highlight, ColourRole::ProgressMark, ColourRole::Box, ColourRole::BoxCaption})
        EXPECT_NE(roleAttribute(framed) >> 4, Black) << static_cast<int>(framed);
    EXPECT_EQ(roleAttribute(ColourRole::Text) >> 4, Black);
    EXPECT_NE(roleAttribute(ColourRole::Highlight), roleAttribute(ColourRole::Text));
    EXPECT_NE(roleAttribute(ColourRole::BoxCaption), roleAttribute(ColourRole::Box));
}

}  // namespace
