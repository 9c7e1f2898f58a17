// One check per parser: each feeds its bytes through the program's own functions and
// stops the run with a message when a rule the parser must keep is broken. The fuzz
// targets (libFuzzer) and the corpus replay of the test run share them.
#pragma once
#include <cstddef>
#include <cstdint>

using FuzzCheckFunction = void (*)(const std::uint8_t* data, std::size_t size);

void checkTransfer(const std::uint8_t* data, std::size_t size);
void checkDownloadFile(const std::uint8_t* data, std::size_t size);
void checkViewSerial(const std::uint8_t* data, std::size_t size);
void checkIndex(const std::uint8_t* data, std::size_t size);
void checkRebuild(const std::uint8_t* data, std::size_t size);
void checkConfig(const std::uint8_t* data, std::size_t size);
void checkKeySequences(const std::uint8_t* data, std::size_t size);
void checkTextFile(const std::uint8_t* data, std::size_t size);
void checkFileWriter(const std::uint8_t* data, std::size_t size);

struct FuzzCheck {
    const char* name;  // the target's name and its corpus folder
    FuzzCheckFunction check;
};

inline constexpr FuzzCheck FuzzChecks[] = {
    {"transfer", checkTransfer},
    {"download_file", checkDownloadFile},
    {"view_serial", checkViewSerial},
    {"index", checkIndex},
    {"rebuild", checkRebuild},
    {"config", checkConfig},
    {"key_sequences", checkKeySequences},
    {"text_file", checkTextFile},
    {"file_writer", checkFileWriter},
};
