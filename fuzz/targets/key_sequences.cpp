// libFuzzer entry for the key_sequences check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkKeySequences(data, size);
    return 0;
}
