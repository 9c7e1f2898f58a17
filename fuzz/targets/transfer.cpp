// libFuzzer entry for the transfer check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkTransfer(data, size);
    return 0;
}
