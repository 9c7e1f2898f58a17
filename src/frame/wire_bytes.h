// The single bytes of the wire protocol with the control module.
#pragma once
#include <cstdint>

constexpr std::uint8_t WireSoh = 1;    // poll before each command
constexpr std::uint8_t WireCtrlC = 3;  // sent by Ctrl+C while polling
constexpr std::uint8_t WireEnq = 5;    // poll after the wake-up
constexpr std::uint8_t WireAck = 6;    // the module is listening
constexpr std::uint8_t WireDle = 16;   // type query
constexpr std::uint8_t WireNak = 21;   // also counts as listening
constexpr std::uint8_t WireSyn = 22;   // stop the block being sent
constexpr std::uint8_t WireSub = 26;   // end of a hexadecimal reply
constexpr std::uint8_t WireEsc = 27;   // wake-up, and poll when breaking the connection

constexpr std::uint8_t CommandHeader = 2;
constexpr std::uint8_t CommandWordBlock = 3;
constexpr std::uint8_t CommandRecordBlock = 4;
constexpr std::uint8_t CommandHistoryBlock = 24;
