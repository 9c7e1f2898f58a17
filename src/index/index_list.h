// The index list screen and the change of index folder (ALT-C).
#pragma once
#include <optional>
#include "records/index_record.h"

struct ConfigState;
struct Console;
struct IndexState;


// The index list until Enter or Esc: a copy of the record chosen (it outlives any change
// of the table), or nothing when the user left with Esc. The caller views it.
std::optional<IndexRecord> browseIndex(Console& c, IndexState& index, const ConfigState& settings);

constexpr int IndexListRows = 19;  // list rows 1-19 are screen rows 6-24

// The folder's title in the banner, the column header on row 5, and the cleared list
// window (rows 6-24), left current in white on black.
void drawIndexHeader(Console& c, const ConfigState& settings);
// Record n (1-based) on list row `row` in the colours in force; nothing past the last.
void drawIndexRow(Console& c, const IndexState& index, int row, int n);
// Record n on list row `row` in the highlight colours; the row highlighted before, when
// it is a neighbour, goes back to normal colours with the record `top` puts there.
void highlightIndexRow(Console& c, IndexState& index, int row, int n, int top);
