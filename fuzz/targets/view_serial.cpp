// libFuzzer entry for the view_serial check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkViewSerial(data, size);
    return 0;
}
