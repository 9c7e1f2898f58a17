// Writing a summary as JSON.
#include "records/summary_json.h"

#include <cstdio>

#include "records/decoding.h"
#include "records/record_export.h"

namespace {

// The members of one object, written in order.
struct JsonObject {
    // A text of length one is the bare opening brace, which is how key() knows that no member has
    // been written yet. Anything that puts other text in before the first key would produce a
    // stray comma.
    std::string text = "{";
    void key(const char* name) {
        if (text.size() > 1) text += ",";
        appendJsonString(text, name);
        text += ":";
    }
    void string(const char* name, const std::string& value) {
        key(name);
        appendJsonString(text, value);
    }
    // The value goes in unquoted and unescaped, so the caller must pass finished JSON: a number,
    // null, an array or a closed object. Plain text belongs in string().
    void raw(const char* name, const std::string& json) {
        key(name);
        text += json;
    }
    // Returns a closed copy and leaves the object itself open, so nothing is added to the stored
    // text.
    std::string close() const { return text + "}"; }
};

// Ten significant digits without trailing zeros: 12.50 is written as 12.5 and 1234.0 as 1234.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A header field's number, or null where the field holds none.
std::string fieldNumber(const std::string& field) {
    // Checks the start of the text before converting it, so that a blank field becomes null and
    // not a number. One sign and one point may come before the first digit: "  12.4" and "-.5"
    // pass, while "-", "." and "n/a" give null.
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return "null";
    if (field[i] == '+' || field[i] == '-') ++i;
    if (i < field.size() && field[i] == '.') ++i;
    if (i >= field.size() || field[i] < '0' || field[i] > '9') return "null";
    return number(readNumber(field));
}

// An empty list gives [], which stays distinct from the null that summaryJson writes for a list
// the file kind does not have.
std::string counts(const std::vector<CodeCount>& list) {
    std::string text = "[";
    for (const CodeCount& c : list) {
        if (text.size() > 1) text += ",";
        JsonObject o;
        o.string("name", c.name);
        o.raw("code", std::to_string(c.code));
        o.raw("count", std::to_string(c.count));
        // A code that never occurred has no last time, so its hours are null and not a misleading
        // 0.
        o.raw("last_hours", c.count > 0 ? number(c.lastHours) : "null");
        text += o.close();
    }
    return text + "]";
}

std::string reading(const ReadingFigures& r) {
    // With no readings the minimum, mean and maximum mean nothing, so the whole object is replaced
    // by null.
    if (r.count == 0) return "null";
    JsonObject o;
    o.raw("count", std::to_string(r.count));
    o.raw("min", number(r.minimum));
    o.raw("min_hours", number(r.minimumHours));
    o.raw("mean", number(r.mean));
    o.raw("max", number(r.maximum));
    o.raw("max_hours", number(r.maximumHours));
    return o.close();
}

// Any letter not listed, 'H' among them, is named history.
const char* kindName(char letter) {
    switch (letter) {
    case 'E': return "error";
    case 'S': return "start";
    case 'O': return "old_error";
    default: return "history";
    }
}

void addHeader(JsonObject& o, const DownloadSummary& s) {
    const FileHeader& h = s.header;
    // Power hours, model and voltage are taken only from a history file. For other kinds their
    // keys are still written, with null, so a reader finds the same members in every object.
    const bool history = s.fileKindLetter == 'H';
    o.string("owner", h.owner);
    o.string("heater_serial", h.heaterSerial);
    o.string("module_serial", h.moduleSerial);
    o.string("download_date", h.downloadDate);
    o.raw("total_hours", fieldNumber(h.totalHours));
    o.raw("flame_hours", fieldNumber(h.flameHours));
    o.raw("duty_cycle", number(h.dutyCycle));
    o.raw("total_cycles", fieldNumber(h.totalCycles));
    o.raw("power_hours", history ? fieldNumber(h.powerHours) : "null");
    if (history) {
        o.string("model", modelLabel(h.modelIndex));
        o.string("voltage", voltageLabel(h.voltageIndex));
    } else {
        o.raw("model", "null");
        o.raw("voltage", "null");
    }
}

}  // namespace

std::string summaryJson(const DownloadSummary& s, const std::string& fileName) {
    const bool history = s.fileKindLetter == 'H';
    JsonObject o;
    o.string("file", fileName);
    o.string("kind", kindName(s.fileKindLetter));
    addHeader(o, s);
    o.raw("records", std::to_string(s.recordCount));
    o.raw("unreadable_lines", std::to_string(s.unreadableLines));
    // Both ends of the hours range depend on there being a record; without one they are null.
    o.raw("first_hours", s.recordCount > 0 ? number(s.firstHours) : "null");
    o.raw("last_hours", s.recordCount > 0 ? number(s.lastHours) : "null");
    o.raw("errors", counts(s.errors));
    // Events and states exclude each other: a history file fills events and nulls states, and the
    // other kinds do the reverse.
    o.raw("events", history ? counts(s.events) : "null");
    o.raw("states", history ? "null" : counts(s.states));
    o.raw("coolant_c", reading(s.coolantCelsius));
    o.raw("coolant_f", reading(s.coolantFahrenheit));
    o.raw("input_voltage", reading(s.inputVoltage));
    o.raw("second_voltage", history ? reading(s.secondVoltage) : "null");
    if (s.hasFlameClasses) {
        JsonObject flame;
        flame.raw("G", std::to_string(s.flameGood));
        flame.raw("F", std::to_string(s.flameFair));
        flame.raw("O", std::to_string(s.flameOver));
        o.raw("flame_classes", flame.close());
    } else {
        o.raw("flame_classes", "null");
    }
    return o.close() + "\n";
}
