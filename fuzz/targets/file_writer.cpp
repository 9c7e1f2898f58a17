// libFuzzer entry for the file_writer check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkFileWriter(data, size);
    return 0;
}
