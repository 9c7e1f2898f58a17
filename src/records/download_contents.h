// One download as the line writers read it: the dialogue's entries and the module's
// decoded images.
#pragma once
#include <cstdint>

#include "platform/fixed_text.h"
#include "records/decoded_images.h"

struct DownloadContents {
    FixedText<79> ownerName;
    FixedText<79> downloadDate;
    FixedText<79> heaterSerialEntry;
    FixedText<79> moduleSerialEntry;
    int coolantMode = 0;
    int typeCode = 0;
    int firmwareVersion = 0;
    int modelBits = 0;
    std::uint8_t HeaderBlock[HeaderBlockCapacity] = {};
    std::uint32_t WordBlock[WordBlockCapacity] = {};
    std::uint8_t RecordBlock[RecordBlockCapacity] = {};
    std::uint8_t HistoryBlock[HistoryBlockCapacity] = {};
};
