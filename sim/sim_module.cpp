// The module's side of the wire: answers polls, the type query and the four data commands,
// stops a block on SYN, and times every byte it sends at 120 bytes a second. The faults
// bend these answers in the ways a worn module or a bad cable does.
#include "sim/sim_module.h"

namespace {

// The wire bytes as the module knows them. They are written here again on purpose, not
// taken from the program's own list: the simulator stands for the control module, and a
// wrong byte on the program's side must fail against it as it would against a real one.
constexpr std::uint8_t ByteSoh = 1;
constexpr std::uint8_t ByteEnq = 5;
constexpr std::uint8_t ByteAck = 6;
constexpr std::uint8_t ByteDle = 16;
constexpr std::uint8_t ByteNak = 21;
constexpr std::uint8_t ByteSyn = 22;
constexpr std::uint8_t ByteSub = 26;
constexpr std::uint8_t ByteEsc = 27;

constexpr std::uint8_t CommandHeader = 2;
constexpr std::uint8_t CommandWords = 3;  // also what Ctrl+C puts on the line
constexpr std::uint8_t CommandRecords = 4;
constexpr std::uint8_t CommandHistory = 24;

constexpr std::int64_t MicrosPerSecond = 1000000;
constexpr std::int64_t BusyMicros = 3 * MicrosPerSecond;  // noise on the line before a wake-up works
constexpr std::size_t OverlongDigits = 20480;             // past the program's 20000 characters
constexpr int HistoryCrcAt = 8200;

// Bits of SimModule::state.
constexpr int StateHeaderSent = 1;
constexpr int StateStalled = 2;

struct FaultName {
    SimFault fault;
    const char* name;
};

constexpr FaultName FaultNames[] = {
    {SimFault::None, "none"},
    {SimFault::Silent, "silent"},
    {SimFault::Nak, "nak"},
    {SimFault::Busy, "busy"},
    {SimFault::BadChecksum, "bad-checksum"},
    {SimFault::BadCrc, "bad-crc"},
    {SimFault::UnplugAfterHeader, "unplug-after-header"},
    {SimFault::UnplugAfterData, "unplug-after-data"},
    {SimFault::Stall, "stall"},
    {SimFault::OddDigits, "odd-digits"},
    {SimFault::Overlong, "overlong"},
    {SimFault::LowerCase, "lower-case"},
    {SimFault::Noise, "noise"},
};

// Stray bytes of a noisy line: never ACK, NAK or SUB, so they cannot pass for an answer.
constexpr std::uint8_t NoiseBytes[] = {0x00, 0xFF, 0x7F, 0x55, 0x80, 0xF0, 0x3F, 0xE1};
// A busy module is still sending the rest of an earlier reply.
constexpr char BusyDigits[] = "0123456789ABCDEF";

bool hasFault(const SimModule& m, SimFault f) { return m.options.fault == f; }

std::uint32_t nextNoise(SimModule& m) {
    m.noiseState = m.noiseState * 1103515245u + 12345u;
    return m.noiseState >> 16;
}

void queueByte(SimModule& m, std::uint8_t byte, std::int64_t now) {
    std::int64_t due = now;
    if (m.options.paced) {
        if (m.lineFreeMicros <= now) {
            m.burstStartMicros = now;
            m.burstBytes = 0;
        }
        due = simByteArrival(m.burstStartMicros, ++m.burstBytes);
    }
    if (m.outgoing.empty()) m.nextDueMicros = due;
    m.outgoing.push_back(byte);
    m.outgoingDue.push_back(due);
    m.lineFreeMicros = due;
}

// Bytes that have not arrived by `now` are lost: the module stopped sending them.
void dropUnsent(SimModule& m, std::int64_t now) {
    while (!m.outgoing.empty() && m.outgoingDue.back() > now) {
        m.outgoing.pop_back();
        m.outgoingDue.pop_back();
    }
    m.lineFreeMicros = now;
    m.blockEndMicros = now;
}

bool streaming(const SimModule& m, std::int64_t now) { return !m.outgoing.empty() && m.blockEndMicros > now; }

void queueNoise(SimModule& m, int count, std::int64_t now) {
    for (int i = 0; i < count; ++i) queueByte(m, NoiseBytes[nextNoise(m) % sizeof NoiseBytes], now);
}

void makeContact(SimModule& m, std::int64_t now) {
    if (m.contacted) return;
    m.contacted = true;
    if (!hasFault(m, SimFault::Busy)) return;
    // The module was already sending when the program came: the first byte is there now.
    m.burstStartMicros = now - MicrosPerSecond / SimBytesPerSecond;
    m.burstBytes = 0;
    m.lineFreeMicros = now + 1;
    m.busyUntilMicros = now + BusyMicros;
    std::int64_t count = BusyMicros * SimBytesPerSecond / MicrosPerSecond;
    for (std::int64_t i = 0; i < count; ++i) queueByte(m, static_cast<std::uint8_t>(BusyDigits[i % 16]), now);
    m.blockEndMicros = m.lineFreeMicros;
}

void appendHex(SimModule& m, std::string& digits, std::uint32_t value, int count) {
    const char* alphabet = hasFault(m, SimFault::LowerCase) ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int d = count - 1; d >= 0; --d) digits.push_back(alphabet[(value >> (4 * d)) & 0xF]);
}

std::string hexOfBytes(SimModule& m, const std::uint8_t* bytes, std::size_t count) {
    std::string digits;
    digits.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) appendHex(m, digits, bytes[i], 2);
    return digits;
}

// First byte, digits, end mark; the whole of it counts as one block that SYN can stop.
void queueReply(SimModule& m, std::uint8_t first, const std::string& digits, bool endMark, std::int64_t now) {
    queueByte(m, first, now);
    for (char c : digits) queueByte(m, static_cast<std::uint8_t>(c), now);
    if (endMark) queueByte(m, ByteSub, now);
    m.blockEndMicros = m.lineFreeMicros;
}

// A poll that comes while the answer to the previous one is still being sent gets no
// second answer: the download sequence sends ESC and at once polls with ENQ, and a stale
// second ACK would be taken for the first byte of the next reply.
bool answerPending(const SimModule& m, std::uint8_t answer, std::int64_t now) {
    if (m.outgoing.empty() || m.outgoing.back() != answer) return false;
    return !m.options.paced || m.outgoingDue.back() > now;
}

void answerPoll(SimModule& m, std::int64_t now) {
    std::uint8_t answer = hasFault(m, SimFault::Nak) ? ByteNak : ByteAck;
    if (answerPending(m, answer, now)) return;
    if (hasFault(m, SimFault::Noise)) queueNoise(m, 1 + static_cast<int>(nextNoise(m) % 3), now);
    queueByte(m, answer, now);
}

void answerTypeQuery(SimModule& m, std::int64_t now) {
    if (m.options.kind == 2) {
        queueByte(m, ByteAck, now);
        return;
    }
    std::uint8_t reply[5];
    std::uint8_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        reply[i] = m.memory.typeReply[i];
        sum = static_cast<std::uint8_t>(sum + reply[i]);
    }
    reply[4] = static_cast<std::uint8_t>(0x100 - sum);
    queueReply(m, ByteDle, hexOfBytes(m, reply, sizeof reply), true, now);
}

// The digits of a data block as the memory holds it, with the check faults applied.
bool blockDigits(SimModule& m, std::uint8_t command, std::string& digits) {
    SimMemory copy = m.memory;
    bool badCheck = hasFault(m, SimFault::BadChecksum);
    bool kind2 = m.options.kind == 2;
    if (command == CommandHeader) {
        if (badCheck) ++copy.header[31];
        digits = hexOfBytes(m, copy.header, sizeof copy.header);
    } else if (command == CommandWords && kind2) {
        if (badCheck) ++copy.words[63];
        for (std::uint16_t w : copy.words) appendHex(m, digits, w, 4);
    } else if (command == CommandRecords && kind2) {
        if (badCheck) ++copy.records[2047];
        digits = hexOfBytes(m, copy.records, sizeof copy.records);
    } else if (command == CommandHistory && !kind2) {
        if (hasFault(m, SimFault::BadCrc)) copy.history[HistoryCrcAt] ^= 0x5A;
        digits = hexOfBytes(m, copy.history, sizeof copy.history);
    } else {
        return false;
    }
    return true;
}

void answerCommand(SimModule& m, std::uint8_t command, std::int64_t now) {
    std::string digits;
    if (!blockDigits(m, command, digits)) {
        queueReply(m, ByteNak, "", true, now);  // a command this kind of module does not know
        return;
    }
    ++m.repliesSent;
    bool endMark = true;
    if (command == CommandHeader) {
        if (hasFault(m, SimFault::OddDigits)) digits.pop_back();
        if (hasFault(m, SimFault::Overlong)) digits.resize(OverlongDigits, '0');
    } else if (hasFault(m, SimFault::Stall) && (m.state & StateHeaderSent) && !(m.state & StateStalled)) {
        digits.resize(digits.size() / 2);
        endMark = false;
        m.state |= StateStalled;
    }
    queueReply(m, ByteAck, digits, endMark, now);
    if (command == CommandHeader) {
        m.state |= StateHeaderSent;
        if (hasFault(m, SimFault::UnplugAfterHeader)) m.unplugged = true;
    }
    const std::uint8_t lastCommand = m.options.kind == 2 ? CommandRecords : CommandHistory;
    if (command == lastCommand && hasFault(m, SimFault::UnplugAfterData)) m.unplugged = true;
}

void receiveByte(SimModule& m, std::uint8_t byte, std::int64_t now) {
    m.received.push_back(byte);
    // The word command and Ctrl+C are the same byte: only a kind 2 module that has just
    // answered the SOH poll, which the download sequence sends before every command,
    // takes it as the command; anywhere else it is a Ctrl+C and ignored.
    if (byte == CommandWords && !(m.options.kind == 2 && m.lastReceived == ByteSoh)) return;
    m.lastReceived = byte;
    if (hasFault(m, SimFault::Silent) || m.unplugged) return;
    if (byte == ByteSyn) {
        if (streaming(m, now)) dropUnsent(m, now);
        queueByte(m, ByteAck, now);
        return;
    }
    if (streaming(m, now)) return;  // busy sending: the module does not listen
    switch (byte) {
    case ByteEnq:
    case ByteSoh:
    case ByteEsc: answerPoll(m, now); break;
    case ByteDle: answerTypeQuery(m, now); break;
    case CommandHeader:
    case CommandWords:
    case CommandRecords:
    case CommandHistory: answerCommand(m, byte, now); break;
    default: break;
    }
}

}  // namespace

bool simFaultFromName(const std::string& name, SimFault& fault) {
    for (const FaultName& f : FaultNames) {
        if (name == f.name) {
            fault = f.fault;
            return true;
        }
    }
    return false;
}

const char* simFaultName(SimFault fault) {
    for (const FaultName& f : FaultNames) {
        if (f.fault == fault) return f.name;
    }
    return "";
}

std::string simFaultNameList() {
    std::string list;
    for (const FaultName& f : FaultNames) {
        if (f.fault == SimFault::None) continue;
        if (!list.empty()) list += ", ";
        list += f.name;
    }
    return list;
}

std::int64_t simByteArrival(std::int64_t burstStartMicros, std::int64_t byteNumber) {
    return burstStartMicros + byteNumber * MicrosPerSecond / SimBytesPerSecond;
}

void simInit(SimModule& module, const SimOptions& options) {
    module = SimModule{};
    module.options = options;
    if (module.options.kind != 2) module.options.kind = 3;
    module.noiseState = options.seed * 2654435761u + 1u;
    simFillMemory(module.memory, module.options);
}

void simHostWrite(SimModule& module, const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros) {
    makeContact(module, nowMicros);
    for (std::size_t i = 0; i < count; ++i) receiveByte(module, bytes[i], nowMicros);
}

bool simHostRead(SimModule& module, std::int64_t nowMicros, std::uint8_t& byte) {
    makeContact(module, nowMicros);
    if (module.outgoing.empty()) return false;
    if (module.options.paced && module.outgoingDue.front() > nowMicros) return false;
    byte = module.outgoing.front();
    module.outgoing.pop_front();
    module.outgoingDue.pop_front();
    module.nextDueMicros = module.outgoingDue.empty() ? 0 : module.outgoingDue.front();
    return true;
}
