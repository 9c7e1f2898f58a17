// One entry of the download index.
#pragma once
#include "platform/fixed_text.h"

struct IndexRecord {
    FixedText<40> owner;
    FixedText<12> downloadDate;
    FixedText<15> heaterSerial;
    FixedText<8> moduleSerial;
    FixedText<3> kind;  // "HIS", "OLD", "E/S", "SML" (the rebuild keeps the case found)
};
