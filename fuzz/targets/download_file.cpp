// libFuzzer entry for the download_file check.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkDownloadFile(data, size);
    return 0;
}
