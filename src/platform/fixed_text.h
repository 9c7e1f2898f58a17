// Fixed-capacity text fields of the program's records: an assignment cuts what does not
// fit, so no field can ever run past its capacity.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity>
struct FixedText {
    char text[Capacity + 1] = {};

    void assign(std::string_view s) {
        std::size_t n = s.size() < Capacity ? s.size() : Capacity;
        if (n > 0) std::memmove(text, s.data(), n);
        text[n] = '\0';
    }
    FixedText& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    void clear() { text[0] = '\0'; }
    const char* c_str() const { return text; }
    std::string_view view() const { return std::string_view(text); }
    std::string str() const { return std::string(text); }
    std::size_t size() const { return std::strlen(text); }
    bool empty() const { return text[0] == '\0'; }
    static constexpr std::size_t capacity() { return Capacity; }
};
