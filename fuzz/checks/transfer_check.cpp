// The module's hexadecimal replies, received through the simulated port and decoded into
// their images: whether a reply is taken as valid must follow the rules of its check
// (byte sum, word sum, CRC-16/ARC), the decoded values must be the reply's digits, and
// no byte outside the chosen image (nor past the reply in it) may change.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "frame/serial_port.h"
#include "link/transfer.h"
#include "frame/wire_bytes.h"

namespace {

constexpr const char* Name = "transfer";
constexpr std::uint8_t Fill = 0xA5;
constexpr std::int64_t ReplyDueMicros = 1000;

enum class Image { Type, Header, Words, Records, History, Count };

struct ImageRule {
    int digits;    // characters per decoded value
    int capacity;  // values the image holds
};

ImageRule ruleOf(Image image) {
    switch (image) {
    case Image::Type: return {2, TypeReplyCapacity};
    case Image::Header: return {2, HeaderBlockCapacity};
    case Image::Words: return {4, WordBlockCapacity};
    case Image::Records: return {2, RecordBlockCapacity};
    default: return {2, HistoryBlockCapacity};
    }
}

// All decoded images as bytes, to see what a decode touched.
std::vector<std::uint8_t> imagesOf(const ProgramState& ps) {
    std::vector<std::uint8_t> bytes;
    auto add = [&](const void* at, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(at);
        bytes.insert(bytes.end(), p, p + n);
    };
    add(ps.link.TypeReply, sizeof ps.link.TypeReply);
    add(ps.download.HeaderBlock, sizeof ps.download.HeaderBlock);
    add(ps.download.WordBlock, sizeof ps.download.WordBlock);
    add(ps.download.RecordBlock, sizeof ps.download.RecordBlock);
    add(ps.download.HistoryBlock, sizeof ps.download.HistoryBlock);
    return bytes;
}

// Where the chosen image starts in imagesOf, and its size in bytes.
std::pair<std::size_t, std::size_t> spanOf(const ProgramState& ps, Image image) {
    std::size_t at = 0;
    const std::size_t sizes[] = {sizeof ps.link.TypeReply, sizeof ps.download.HeaderBlock, sizeof ps.download.WordBlock,
                                 sizeof ps.download.RecordBlock, sizeof ps.download.HistoryBlock};
    for (int i = 0; i < static_cast<int>(image); ++i) at += sizes[i];
    return {at, sizes[static_cast<int>(image)]};
}

void fillImages(ProgramState& ps) {
    std::memset(ps.link.TypeReply, Fill, sizeof ps.link.TypeReply);
    std::memset(ps.download.HeaderBlock, Fill, sizeof ps.download.HeaderBlock);
    std::memset(ps.download.WordBlock, Fill, sizeof ps.download.WordBlock);
    std::memset(ps.download.RecordBlock, Fill, sizeof ps.download.RecordBlock);
    std::memset(ps.download.HistoryBlock, Fill, sizeof ps.download.HistoryBlock);
}

int digitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint16_t crcArc(const std::vector<std::uint32_t>& values, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t k = 0; k < count; ++k) {
        crc = static_cast<std::uint16_t>(crc ^ (values[k] & 0xFF));
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// What the rules say of a reply, written from them and not from the decoder.
struct Expected {
    bool valid = true;
    std::vector<std::uint32_t> values;  // the whole groups that fit the image
    std::vector<bool> known;            // the value's digits are all hex digits
};

Expected expectedFor(const std::string& reply, Image image) {
    Expected e;
    std::string text;
    for (char c : reply) text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (text.size() > static_cast<std::size_t>(ReceiveBufferCapacity)) {
        e.valid = false;
        text.resize(ReceiveBufferCapacity);
    }
    if (text.empty()) return e;  // nothing received: nothing decoded, nothing judged
    ImageRule rule = ruleOf(image);
    if (text.size() % static_cast<std::size_t>(rule.digits) != 0) e.valid = false;
    std::size_t groups = text.size() / static_cast<std::size_t>(rule.digits);
    if (groups > static_cast<std::size_t>(rule.capacity)) {
        e.valid = false;
        groups = static_cast<std::size_t>(rule.capacity);
    }
    std::uint32_t sum = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t value = 0;
        bool known = true;
        for (int d = 0; d < rule.digits; ++d) {
            int digit = digitOf(text[g * static_cast<std::size_t>(rule.digits) + static_cast<std::size_t>(d)]);
            if (digit < 0) known = false;
            value = value * 16 + static_cast<std::uint32_t>(digit & 0xF);
        }
        if (!known) e.valid = false;
        e.values.push_back(value);
        e.known.push_back(known);
        sum += value;
    }
    if (image == Image::History) {
        if (groups < 2) {
            e.valid = false;
        } else {
            std::uint32_t stored = e.values[groups - 1] * 256 + e.values[groups - 2];
            if (crcArc(e.values, groups - 2) != stored) e.valid = false;
        }
    } else if ((sum & (image == Image::Words ? 0xFFFFu : 0xFFu)) != 0) {
        e.valid = false;
    }
    return e;
}

std::uint32_t decodedValue(const ProgramState& ps, Image image, std::size_t k) {
    switch (image) {
    case Image::Type: return ps.link.TypeReply[k];
    case Image::Header: return ps.download.HeaderBlock[k];
    case Image::Words: return ps.download.WordBlock[k];
    case Image::Records: return ps.download.RecordBlock[k];
    default: return ps.download.HistoryBlock[k];
    }
}

void decodeInto(ProgramState& ps, Image image) {
    switch (image) {
    case Image::Header: return decodeHeaderBlock(ps);
    case Image::Words: return decodeWordBlock(ps);
    case Image::Records: return decodeRecordBlock(ps);
    default: return decodeHistoryBlock(ps);
    }
}

// The type query ends at ACK (kind 2, nothing decoded) or at the end mark (kind 3);
// DLE echoes are passed over.
std::string typeReplyOf(const std::string& bytes, int& kind) {
    std::string reply;
    kind = 0;
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        if (b == WireAck) {
            kind = 2;
            return "";
        }
        if (b == WireSub) {
            kind = 3;
            return reply;
        }
        if (b != WireDle) reply.push_back(c);
    }
    return reply;
}

}  // namespace

void checkTransfer(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    auto image = static_cast<Image>(in.byte() % static_cast<int>(Image::Count));
    std::string bytes = in.rest();
    auto rig = makeTestRig();
    ProgramState& ps = rig->ps();
    openPort(ps, "COM1");
    ps.link.up = true;
    ps.link.dataValid = true;
    fillImages(ps);
    const std::vector<std::uint8_t> before = imagesOf(ps);
    SimModule& module = *ps.simulatedModule;
    for (char ch : bytes + static_cast<char>(WireSub)) {
        module.outgoing.push_back(static_cast<std::uint8_t>(ch));
        module.outgoingDue.push_back(ReplyDueMicros);
    }
    std::string reply;
    if (image == Image::Type) {
        int expectedKind = 0;
        reply = typeReplyOf(bytes + static_cast<char>(WireSub), expectedKind);
        int kind = queryModuleType(ps);
        FUZZ_REQUIRE(Name, kind == expectedKind, "type query gave kind " + std::to_string(kind));
    } else {
        reply = bytes.substr(0, bytes.find(static_cast<char>(WireSub)));
        receiveBlock(ps, false);
        FUZZ_REQUIRE(Name, ps.link.replyComplete, "reply not taken to its end mark");
        decodeInto(ps, image);
    }
    Expected expected = expectedFor(reply, image);
    FUZZ_REQUIRE(Name, ps.link.dataValid == expected.valid,
                 std::string("reply judged ") + (ps.link.dataValid ? "valid" : "bad") + ": " + printable(reply));
    for (std::size_t k = 0; k < expected.values.size(); ++k)
        FUZZ_REQUIRE(Name, !expected.known[k] || decodedValue(ps, image, k) == expected.values[k],
                     "value " + std::to_string(k) + " decoded wrong");
    // Only the values the reply gave may differ from what was there before.
    const std::vector<std::uint8_t> after = imagesOf(ps);
    auto [start, length] = spanOf(ps, image);
    std::size_t valueBytes = image == Image::Words ? sizeof ps.download.WordBlock[0] : 1;
    std::size_t written = expected.values.size() * valueBytes;
    for (std::size_t i = 0; i < after.size(); ++i) {
        bool inReply = i >= start && i < start + std::min(written, length);
        if (!inReply)
            FUZZ_REQUIRE(Name, after[i] == before[i], "byte " + std::to_string(i) + " outside the reply changed");
    }
}
