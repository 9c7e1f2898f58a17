// libFuzzer entry for the text_file check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkTextFile(data, size);
    return 0;
}
