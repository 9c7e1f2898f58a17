// libFuzzer entry for the index check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkIndex(data, size);
    return 0;
}
