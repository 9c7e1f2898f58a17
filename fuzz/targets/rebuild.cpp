// libFuzzer entry for the rebuild check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkRebuild(data, size);
    return 0;
}
