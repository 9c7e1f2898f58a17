// The one table of colour roles.
#include "console/colour_roles.h"

namespace {

// Looks up a role in one fixed table and turns its row into colours, either set on the console for
// the printing that follows or packed into one attribute byte. Both public functions go through
// coloursOf and differ on Keep: useColours skips that setter, while roleAttribute, which sees no
// console, puts in white or black.
constexpr int Keep = -1;  // the role leaves this colour as it is

struct RoleColours {
    ColourRole role;
    int text;
    int background;
};

constexpr RoleColours RoleTable[] = {
    {ColourRole::Text, White, Black},
    {ColourRole::Banner, Blue, LightGrey},
    {ColourRole::BannerMark, Red, LightGrey},
    {ColourRole::Heading, Blue, LightGrey},
    {ColourRole::Result, Red, LightGrey},
    {ColourRole::StatusInfo, Blue, LightGrey},
    {ColourRole::StatusNotice, Yellow, LightGrey},
    {ColourRole::StatusAlert, Keep, LightGrey},
    {ColourRole::ProgressMark, Yellow, LightGrey},
    {ColourRole::Highlight, White, Blue},
    {ColourRole::RowDownload, Cyan, Keep},
    {ColourRole::RowSwitchedOn, Green, Keep},
    {ColourRole::RowSwitchedOff, Red, Keep},
    {ColourRole::RowOther, White, Keep},
    {ColourRole::ChartScale, LightGrey, Black},
    {ColourRole::ChartPoint, Yellow, Black},
    {ColourRole::ChartErrorMark, LightRed, Black},
    {ColourRole::Box, Black, LightGrey},
    {ColourRole::BoxCaption, White, Blue},
};

const RoleColours& coloursOf(ColourRole role) {
    for (const RoleColours& r : RoleTable)
        if (r.role == role) return r;
    // A role without a row gets the first one, so Text has to stay on top.
    return RoleTable[0];
}

}  // namespace

void useColours(Console& c, ColourRole role) {
    const RoleColours& r = coloursOf(role);
    if (r.text != Keep) setTextColor(c, r.text);
    if (r.background != Keep) setBackground(c, r.background);
}

std::uint8_t roleAttribute(ColourRole role) {
    const RoleColours& r = coloursOf(role);
    const int text = r.text == Keep ? White : r.text;
    const int background = r.background == Keep ? Black : r.background;
    // BoxCaption, white (15) on blue (1), gives 0x1F.
    return static_cast<std::uint8_t>(background << 4 | text);
}
