// A recursive-descent JSON reader for the tests.
#include "tests/support/json_reader.h"

#include <cstdlib>

namespace {

// All methods move the one position i forward and none sets it back, so after a failure it stands
// where reading stopped. The text is held by reference and must outlive the reader.
struct Reader {
    const std::string& s;
    std::size_t i = 0;

    void blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Blanks are skipped even when the character doesn't match, so the position may move on a
    // false result.
    bool take(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool word(const char* w, JsonValue& v, JsonValue::Type type, bool b) {
        std::string text(w);
        // Near the end of the text the comparison uses only what is left, so a cut-off "tru"
        // simply differs. What follows the word is left to the caller to refuse.
        if (s.compare(i, text.size(), text) != 0) return false;
        i += text.size();
        v.type = type;
        v.boolean = b;
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        // Steps through the characters directly, as take would swallow the blanks that belong to
        // the string.
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i >= s.size()) return false;
            char e = s[i++];
            if (e == 'u') {
                if (i + 4 > s.size()) return false;
                out.push_back(static_cast<char>(std::strtol(s.substr(i, 4).c_str(), nullptr, 16)));
                i += 4;
            } else {
                // A quote, backslash or slash after the backslash stands for itself.
                out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
            }
        }
        // The loop also stops at the end of the text; take then finds no quote and the string
        // fails.
        return take('"');
    }
    // Chooses by the first character without consuming it, as object, array and string take their
    // own opening character.
    bool value(JsonValue& v) {
        blanks();
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        if (c == '"') {
            v.type = JsonValue::Type::String;
            return string(v.text);
        }
        if (c == 'n') return word("null", v, JsonValue::Type::Null, false);
        if (c == 't') return word("true", v, JsonValue::Type::Bool, true);
        if (c == 'f') return word("false", v, JsonValue::Type::Bool, false);
        char* end = nullptr;
        v.number = std::strtod(s.c_str() + i, &end);
        // Nothing was converted, so no value starts here. This is also what refuses "[1,]", where
        // the item after the comma begins with the closing bracket.
        if (end == s.c_str() + i) return false;
        i = static_cast<std::size_t>(end - s.c_str());
        v.type = JsonValue::Type::Number;
        return true;
    }
    bool object(JsonValue& v) {
        v.type = JsonValue::Type::Object;
        take('{');
        if (take('}')) return true;
        do {
            std::string name;
            JsonValue member;
            if (!string(name) || !take(':') || !value(member)) return false;
            // A name that occurs twice keeps its last value.
            v.members[name] = member;
        } while (take(','));
        return take('}');
    }
    bool array(JsonValue& v) {
        v.type = JsonValue::Type::Array;
        take('[');
        if (take(']')) return true;
        do {
            JsonValue item;
            if (!value(item)) return false;
            v.items.push_back(item);
        } while (take(','));
        return take(']');
    }
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // One shared null value, so the returned reference stays valid and a chain such as v["a"]["b"]
    // works when "a" is missing. A found member lives only as long as this value.
    static const JsonValue none;
    auto it = members.find(name);
    return it == members.end() ? none : it->second;
}

bool parseJson(const std::string& text, JsonValue& value, std::size_t& faultAt) {
    Reader r{text};
    bool ok = r.value(value);
    r.blanks();
    // Anything left after the value makes the text invalid: "1 2" reads the 1, stops at offset 2
    // of 3 and fails there. On failure, value may already be partly filled.
    ok = ok && r.i == text.size();
    faultAt = r.i;
    return ok;
}
