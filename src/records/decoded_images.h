// Capacities of the reply buffer and the decoded images.
#pragma once
#include <cstdint>

constexpr int ReceiveBufferCapacity = 20000;  // characters
constexpr int TypeReplyCapacity = 20;         // bytes
constexpr int HeaderBlockCapacity = 32;       // bytes
constexpr int WordBlockCapacity = 74;         // 16-bit values in 32-bit slots
constexpr int RecordBlockCapacity = 2048;     // bytes
constexpr int HistoryBlockCapacity = 8202;    // bytes
