/*
 * Converts between the settings document, a JSON object of keys that each hold named values, and
 * the Keys structure in memory. Parsing goes in two stages: Scanner checks the structure and cuts
 * out each value's exact text, then ValueFromText interprets that text on its own. A structural
 * error rejects the whole document, while a value of unknown type or form is kept as unreadable.
 * Formatting writes back the text a value was found with and builds new text only for values
 * without one.
 */
#include "platform/posix/SettingsDocument.h"

#include <boost/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace platform::posix {

namespace json = boost::json;

namespace {

// Changes A to Z alone, independent of the locale, so the bytes of non-ASCII characters compare as
// they are.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string TypeName(ValueType type) {
    switch (type) {
    case ValueType::String:
        return "REG_SZ";
    case ValueType::DWord:
        return "REG_DWORD";
    case ValueType::Binary:
        return "REG_BINARY";
    }
    return {};
}

// Searches through TypeName, so reading and writing share one list of names. The match is
// case-sensitive.
std::optional<ValueType> TypeFromName(std::string_view name) {
    for (ValueType type : {ValueType::String, ValueType::DWord, ValueType::Binary})
        if (name == TypeName(type))
            return type;
    return std::nullopt;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    // Four characters for every three bytes or part of them, plus one for the NUL that
    // EVP_EncodeBlock appends. Four bytes need 4 * 2 + 1 = 9; the call returns 8 and the resize
    // below drops the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    const auto padding = static_cast<std::size_t>(
        std::count(text.end() - std::min<std::size_t>(2, text.size()), text.end(), '='));
    // For "TQ==" the decoder reports 3 bytes; taking off the 2 padding characters leaves the
    // single byte 'M'.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// A DWORD as the registry holds it: any integer from -2^31 to 2^32-1, a negative one in
// two's complement, so that a hand-written -1 reads as 0xFFFFFFFF.
std::optional<std::uint32_t> DwordFromJson(const json::value& data) {
    // 4294967295 is accepted and 4294967296 refused. A number written as 1.0 is parsed as a
    // double, matches neither branch and is refused too.
    if (data.is_uint64())
        return data.get_uint64() <= 0xFFFFFFFFu ? std::optional(static_cast<std::uint32_t>(data.get_uint64()))
                                                : std::nullopt;
    if (data.is_int64() && data.get_int64() >= std::numeric_limits<std::int32_t>::min() &&
        data.get_int64() <= 0xFFFFFFFF)
        return static_cast<std::uint32_t>(data.get_int64());
    return std::nullopt;
}

// An empty type marks a value that could not be interpreted. ValueFromText still attaches its
// text, so saving the document does not lose it.
StoredValue Unreadable() {
    StoredValue value;
    value.type = std::nullopt;
    return value;
}

StoredValue ValueFromJson(const json::value& item) {
    const json::object* object = item.if_object();
    const json::value* type = object ? object->if_contains("type") : nullptr;
    const json::value* data = object ? object->if_contains("data") : nullptr;
    if (!type || !data || !type->is_string())
        return Unreadable();
    // The registry reads an expandable text as a text, unexpanded; the value itself stays
    // what it is.
    if (type->get_string() == "REG_EXPAND_SZ" && data->is_string()) {
        StoredValue text;
        text.text = std::string(data->get_string());
        return text;
    }
    const auto kind = TypeFromName(type->get_string());
    if (!kind)
        return Unreadable();
    StoredValue value;
    value.type = *kind;
    switch (*kind) {
    case ValueType::String:
        if (!data->is_string())
            return Unreadable();
        value.text = std::string(data->get_string());
        break;
    case ValueType::DWord: {
        const auto number = DwordFromJson(*data);
        if (!number)
            return Unreadable();
        value.number = *number;
        break;
    }
    case ValueType::Binary: {
        auto bytes = data->is_string() ? FromBase64(data->get_string()) : std::nullopt;
        if (!bytes)
            return Unreadable();
        value.bytes = std::move(*bytes);
        break;
    }
    }
    return value;
}

// Each value is read on its own, within the JSON reader's own depth limit, which is far
// deeper than any value of ours: a deeper one fails alone.
StoredValue ValueFromText(std::string_view text) {
    std::error_code error;
    const json::value item = json::parse(text, error);
    StoredValue value = error ? Unreadable() : ValueFromJson(item);
    // Set for readable and unreadable values alike. ValueText prefers this text to the other
    // fields, so a value whose content changes needs asFound empty, or the old text is written
    // again.
    value.asFound = std::string(text);
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks the document's text without building a tree, so that a value nested however deep
// costs no stack, and finds each value's exact text. Strings, numbers and literals are
// checked by the JSON reader one at a time, so that what passes here is JSON.
class Scanner {
public:
    // Holds only a view: the text must outlive the scanner and the views that Value returns.
    explicit Scanner(std::string_view text) : text_(text) {}

    // Moves past c only on a match; otherwise just blanks are skipped, so the caller can go on to
    // try another character.
    bool Take(char c) {
        SkipBlanks();
        if (at_ == text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    bool AtEnd() {
        SkipBlanks();
        return at_ == text_.size();
    }

    std::optional<std::string> Name() {
        SkipBlanks();
        if (at_ == text_.size() || text_[at_] != '"')
            return std::nullopt;
        const auto token = Scalar();
        if (!token)
            return std::nullopt;
        return std::string(json::parse(*token).as_string());
    }

    // A state machine in which `next` says what may follow and `open` replaces recursion. For
    // {"a": [1]} `open` grows to "{" and "{[", then shrinks to "{" and to empty, which ends the
    // value. The result has no blanks around it, but those inside are kept.
    std::optional<std::string_view> Value() {
        enum class Next { Value, FirstItem, Name, FirstName, Colon, CommaOrClose };
        SkipBlanks();
        const std::size_t start = at_;
        std::string open; // the brackets not yet closed, innermost last
        Next next = Next::Value;
        for (;;) {
            SkipBlanks();
            if (at_ == text_.size())
                return std::nullopt;
            const char c = text_[at_];
            switch (next) {
            // The first place after a bracket has its own state because only there may the bracket
            // close at once: {} and [] pass, while in [1,] the comma leads to Value, where ']' is
            // refused.
            case Next::FirstName:
            case Next::FirstItem:
                if (c == (next == Next::FirstName ? '}' : ']')) {
                    ++at_;
                    open.pop_back();
                    next = Next::CommaOrClose;
                    break;
                }
                next = next == Next::FirstName ? Next::Name : Next::Value;
                // Nothing has been consumed, so the next round looks at the same character in its
                // new state.
                continue;
            case Next::Name:
                if (c != '"' || !Scalar())
                    return std::nullopt;
                next = Next::Colon;
                break;
            case Next::Colon:
                if (c != ':')
                    return std::nullopt;
                ++at_;
                next = Next::Value;
                break;
            case Next::Value:
                if (c == '{' || c == '[') {
                    ++at_;
                    open.push_back(c);
                    next = c == '{' ? Next::FirstName : Next::FirstItem;
                    break;
                }
                if (!Scalar())
                    return std::nullopt;
                next = Next::CommaOrClose;
                break;
            case Next::CommaOrClose:
                // `open` is never empty here, because the check below the switch returns as soon
                // as the outermost value is complete.
                if (c == ',') {
                    ++at_;
                    next = open.back() == '{' ? Next::Name : Next::Value;
                    break;
                }
                if (c != (open.back() == '{' ? '}' : ']'))
                    return std::nullopt;
                ++at_;
                open.pop_back();
                break;
            }
            if (next == Next::CommaOrClose && open.empty())
                return text_.substr(start, at_ - start);
        }
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_]))
            ++at_;
    }

    // A string, number or literal.
    std::optional<std::string_view> Scalar() {
        // Callers make sure that a character is left before calling, as text_[at_] is read
        // unchecked.
        const std::size_t start = at_;
        if (text_[at_] == '"') {
            std::size_t end = at_ + 1;
            while (end < text_.size() && text_[end] != '"')
                end += text_[end] == '\\' ? 2 : 1;
            if (end >= text_.size())
                return std::nullopt;
            at_ = end + 1;
        } else {
            // Gathers generously and leaves the verdict to the parser: 1-2 or truex is taken as
            // one token and then refused. The cast matters because isalnum is undefined for
            // negative char values.
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                          text_[at_] == '+' || text_[at_] == '-' || text_[at_] == '.'))
                ++at_;
        }
        const std::string_view token = text_.substr(start, at_ - start);
        std::error_code error;
        if (token.empty() || (json::parse(token, error), error))
            return std::nullopt;
        return token;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::string JsonText(const std::string& text) {
    return json::serialize(json::value(text));
}

std::string ValueText(const StoredValue& value) {
    // Found text goes out unchanged, including members and spacing that the other fields do not
    // record.
    if (!value.asFound.empty() || !value.type)
        return value.asFound;
    std::string data;
    switch (*value.type) {
    case ValueType::String:
        data = JsonText(value.text);
        break;
    case ValueType::DWord:
        data = std::to_string(value.number);
        break;
    case ValueType::Binary:
        data = JsonText(Base64(value.bytes));
        break;
    }
    return "{\"type\": \"" + TypeName(*value.type) + "\", \"data\": " + data + "}";
}

} // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

bool SameName(const std::string& a, const std::string& b) {
    // Equal means that neither sorts before the other, so "Proxy" and "PROXY" are the same name by
    // the very rule that orders them.
    return !NoCaseLess{}(a, b) && !NoCaseLess{}(b, a);
}

std::optional<Keys> ParseSettingsDocument(std::string_view text) {
    Scanner scan(text);
    Keys keys;
    if (!scan.Take('{'))
        return std::nullopt;
    if (!scan.Take('}')) {
        do {
            const auto path = scan.Name();
            if (!path || !scan.Take(':') || !scan.Take('{'))
                return std::nullopt;
            // A path that occurs again continues the values already gathered for it, and a
            // repeated value name takes the later value.
            Values& values = keys[*path];
            if (scan.Take('}'))
                continue;
            do {
                const auto name = scan.Name();
                const auto value = name && scan.Take(':') ? scan.Value() : std::nullopt;
                if (!value)
                    return std::nullopt;
                values[*name] = ValueFromText(*value);
            } while (scan.Take(','));
            if (!scan.Take('}'))
                return std::nullopt;
        } while (scan.Take(','));
        if (!scan.Take('}'))
            return std::nullopt;
    }
    // Anything but blanks after the closing brace rejects the document.
    if (!scan.AtEnd())
        return std::nullopt;
    return keys;
}

std::string FormatSettingsDocument(const Keys& keys) {
    std::string text = "{";
    // The separator goes before each entry and becomes ",\n" after the first, so no comma trails
    // the last one, which the parser would refuse.
    const char* keySeparator = "\n";
    for (const auto& [path, values] : keys) {
        text += keySeparator + std::string("    ") + JsonText(path) + ": {";
        const char* valueSeparator = "\n";
        for (const auto& [name, value] : values) {
            text += valueSeparator + std::string("        ") + JsonText(name) + ": " + ValueText(value);
            valueSeparator = ",\n";
        }
        text += values.empty() ? "}" : "\n    }";
        keySeparator = ",\n";
    }
    // Without keys the result is "{}" and a newline, which parses back to empty Keys.
    return text + (keys.empty() ? "}\n" : "\n}\n");
}

} // namespace platform::posix
