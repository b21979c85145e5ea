/*
 * Answers each query by scanning the stored arguments afresh; nothing is parsed or rejected
 * beforehand. Both public queries go through FindOption, which passes dash-led arguments to
 * MatchOption. An empty optional means absent, an empty string present without a value.
 */
#include "platform/CommandLine.h"

#include <optional>

namespace platform {

namespace {

bool IsOption(const std::string& argument) {
    return !argument.empty() && argument.front() == '-';
}

// The value of the option at `index` when that argument names it, nothing otherwise.
std::optional<std::string> MatchOption(const std::vector<std::string>& arguments, std::size_t index,
                                       const std::string& name) {
    const std::string& argument = arguments[index];
    if (argument.starts_with("--")) {
        const std::string body = argument.substr(2);
        const std::size_t equals = body.find('=');
        // Without "=", npos makes substr take the whole body, so "--name" matches with an empty
        // value.
        if (body.substr(0, equals) != name)
            return std::nullopt;
        return equals == std::string::npos ? std::string() : body.substr(equals + 1);
    }
    if (argument != "-" + name)
        return std::nullopt;
    const std::size_t next = index + 1;
    // "-n -5" yields an empty value; "--n=-5" yields "-5".
    if (next < arguments.size() && !IsOption(arguments[next]))
        return arguments[next];
    return std::string();
}

std::optional<std::string> FindOption(const std::vector<std::string>& arguments, const std::string& name) {
    // An empty name would otherwise match a bare "-" or "--".
    if (name.empty())
        return std::nullopt;
    // Backwards, so the last occurrence wins; testing before decrementing ends the loop at zero.
    for (std::size_t index = arguments.size(); index-- > 0;) {
        if (!IsOption(arguments[index]))
            continue;
        if (auto value = MatchOption(arguments, index, name))
            return value;
    }
    return std::nullopt;
}

} // namespace

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

bool CommandLine::HasOption(const std::string& name) const {
    return FindOption(arguments_, name).has_value();
}

std::string CommandLine::GetOptionValue(const std::string& name) const {
    return FindOption(arguments_, name).value_or(std::string());
}

} // namespace platform
