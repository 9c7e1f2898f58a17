// A small JSON reader for tests that check what the program writes: objects, arrays,
// strings (escapes \" \\ \/ \uXXXX below 0x80), numbers, true, false and null.
#pragma once
#include <map>
#include <string>
#include <vector>

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool isNull() const { return type == Type::Null; }
    // The member, or a null value when there is none.
    const JsonValue& operator[](const std::string& name) const;
};

// The value of the whole text; false (with the offset of the fault) when it is not JSON.
bool parseJson(const std::string& text, JsonValue& value, std::size_t& faultAt);
