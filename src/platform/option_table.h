// The command line read through a table of options, for both programs (vantolix and
// vcm-sim): "--opt", "--opt VALUE" and "--opt=VALUE", "--" ending the options, every other
// argument an operand. Each row applies its option to the caller's record.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// How an option takes its value: not at all; as "--opt VALUE" or "--opt=VALUE" (Required:
// a next argument that looks like an option is no value; Next: the next argument is the
// value whatever it looks like, so "--seed -1" is refused for its value); or only as
// "--opt=VALUE" (so "--simulate FILE" keeps FILE as an operand).
enum class ValueRule { None, Required, Next, InlineOnly };

template <class Target>
struct OptionSpec {
    const char* name;
    ValueRule rule;
    // Applies the option with its value (empty when it has none). False when the value
    // cannot be used; the function has then told the target why.
    bool (*apply)(Target& target, const std::string& value);
    bool endsParsing;                  // --help and --version answer at once, whatever follows
    std::string (*takes)() = nullptr;  // what the values are, told after "needs a value: "
};

enum class OptionsRead {
    All,      // every argument was read
    Ended,    // an option that ends the reading came
    Refused,  // an option or its value was refused: `error` says why, or the option told its target
    Unknown,  // an argument that is no option of the table: `error` is the argument
};

inline bool looksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The table row for "--name" or "--name=value"; null for an unknown option.
template <class Target, std::size_t N>
const OptionSpec<Target>* findOption(const OptionSpec<Target> (&table)[N], const std::string& arg, bool& inlineValue) {
    for (const OptionSpec<Target>& spec : table) {
        std::string_view name = spec.name;
        if (arg == name) {
            inlineValue = false;
            return &spec;
        }
        if (spec.rule != ValueRule::None && arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
            arg[name.size()] == '=') {
            inlineValue = true;
            return &spec;
        }
    }
    return nullptr;
}

// The option's value: after "=", or the next argument when the option requires one (and
// that argument does not look like an option itself).
template <class Target>
bool takeOptionValue(const OptionSpec<Target>& spec, bool inlineValue, const std::vector<std::string>& args,
                     std::size_t& i, std::string& value, std::string& error) {
    value.clear();
    const bool needed = spec.rule == ValueRule::Required || spec.rule == ValueRule::Next;
    const std::string missing =
        std::string(spec.name) + " needs a value" + (spec.takes ? ": " + spec.takes() : std::string());
    if (inlineValue) {
        value = args[i].substr(std::strlen(spec.name) + 1);
        if (!value.empty() || !needed) return true;
        error = missing;
        return false;
    }
    if (!needed) return true;
    if (i + 1 >= args.size()) {
        error = missing;
        return false;
    }
    if (spec.rule == ValueRule::Required && looksLikeOption(args[i + 1])) {
        error = std::string(spec.name) + " needs a value, not the option " + args[i + 1];
        return false;
    }
    value = args[++i];
    return true;
}

// Reads `args` (without the program's name) into `target` and `operands`.
template <class Target, std::size_t N>
OptionsRead readOptions(const OptionSpec<Target> (&table)[N], const std::vector<std::string>& args, Target& target,
                        std::vector<std::string>& operands, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !looksLikeOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        bool inlineValue = false;
        const OptionSpec<Target>* spec = findOption(table, arg, inlineValue);
        if (spec == nullptr) {
            error = arg;
            return OptionsRead::Unknown;
        }
        std::string value;
        if (!takeOptionValue(*spec, inlineValue, args, i, value, error) || !spec->apply(target, value))
            return OptionsRead::Refused;
        if (spec->endsParsing) return OptionsRead::Ended;
    }
    return OptionsRead::All;
}
