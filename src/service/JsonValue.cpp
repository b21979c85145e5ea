/*
 * Reads JSON in two ways: Parse builds a value tree that the small accessors query, while
 * FirstItemOutline only checks the text and notes where the items of its first item begin. For the
 * outline, the parser runs with handlers that store nothing, and Walk then follows brackets,
 * strings and commas through the accepted text. Syntax errors from both ways end in Refuse, which
 * turns them into one kind of ServiceError with a readable reason.
 */
#include "JsonValue.h"

#include "AsciiText.h"
#include "ServiceError.h"
#include "Utf8Text.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parser.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Projectapi::Json {

namespace {

// Lets the parser check the text while nothing is built.
struct CheckOnly {
    // The parser stops with an error at these sizes, so the largest possible value leaves the
    // length of the text as the only bound.
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();
    using ec = boost::system::error_code;
    using sv = boost::json::string_view;
    // Returning true tells the parser to go on; a handler that returned false would have to set
    // the error code as well.
    bool on_document_begin(ec&) { return true; }
    bool on_document_end(ec&) { return true; }
    bool on_object_begin(ec&) { return true; }
    bool on_object_end(std::size_t, ec&) { return true; }
    bool on_array_begin(ec&) { return true; }
    bool on_array_end(std::size_t, ec&) { return true; }
    bool on_key_part(sv, std::size_t, ec&) { return true; }
    bool on_key(sv, std::size_t, ec&) { return true; }
    bool on_string_part(sv, std::size_t, ec&) { return true; }
    bool on_string(sv, std::size_t, ec&) { return true; }
    bool on_number_part(sv, ec&) { return true; }
    bool on_int64(std::int64_t, sv, ec&) { return true; }
    bool on_uint64(std::uint64_t, sv, ec&) { return true; }
    bool on_double(double, sv, ec&) { return true; }
    bool on_bool(bool, ec&) { return true; }
    bool on_null(ec&) { return true; }
    bool on_comment_part(sv, ec&) { return true; }
    bool on_comment(sv, ec&) { return true; }
};

// How much of a text that is not JSON the error report shows.
constexpr std::size_t kShownBeginning = 24;

std::string Where(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return "at the end of the text, after byte " + std::to_string(text.size());
    const std::size_t lineStart = text.substr(0, at).rfind('\n');
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "at byte " + std::to_string(at + 1) + " of " + std::to_string(text.size()) + " (line " +
           std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::string Hex(unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

// A refused text, said so that whoever reads the error report learns what came instead of JSON:
// compressed data, another encoding, an HTML page, or where the JSON went wrong.
[[noreturn]] void Refuse(std::string_view text, const boost::system::error_code& ec, std::size_t at) {
    // The order of the tests matters. Gzip data and UTF-16 byte order marks are not valid UTF-8
    // either, so they are named before the UTF-8 test would report a mere bad byte. The test for
    // an empty text must precede the use of text[first]. The parser's own message comes last, when
    // nothing more telling was found.
    const auto startsWith = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    const auto first = text.find_first_not_of(" \t\r\n");
    std::string message;
    if (startsWith("\x1F\x8B"))
        message = "Not JSON but gzip-compressed data (it begins with the bytes 1F 8B)";
    else if (startsWith("\xEF\xBB\xBF"))
        message = "Not JSON: the text begins with a UTF-8 byte order mark (EF BB BF)";
    else if (startsWith("\xFE\xFF") || startsWith("\xFF\xFE") ||
             text.substr(0, 4).find('\0') != std::string_view::npos)
        message =
            "Not JSON in UTF-8 but UTF-16 or UTF-32 text (zero bytes, or a byte order mark, at its start)";
    else if (first == std::string_view::npos)
        message = "Not JSON: the text is empty";
    else if (const auto bad = FirstNonUtf8(text); bad != std::string_view::npos)
        message = "Not UTF-8: byte 0x" + Hex(static_cast<unsigned char>(text[bad])) + " " + Where(text, bad);
    else if (std::string_view("{[\"-0123456789tfn").find(text[first]) == std::string_view::npos)
        message = "Not JSON: the text begins with \"" + Printable(text.substr(first), kShownBeginning) + "\"";
    else
        message = ec.message() + " " + Where(text, at);
    throw ServiceError(FailureKind::EJSONParser, message);
}

void CheckSyntax(std::string_view text) {
    // The `false` says that no more text follows, so a value cut short is an error. The parser may
    // stop behind the first complete value without complaint, hence the comparison of `used` with
    // the whole length.
    boost::json::basic_parser<CheckOnly> parser(boost::json::parse_options{});
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used != text.size())
        ec = boost::json::error::extra_data;
    if (ec)
        Refuse(text, ec, used);
}

// Walks text that the parser has accepted, so only the structure needs following.
class Walk {
public:
    // Needs text that CheckSyntax has accepted: the loops over strings and brackets have no length
    // test and count on finding the closing character. Positions are byte offsets into the text,
    // which must outlive the object.
    explicit Walk(std::string_view text) : text_(text) {}

    std::size_t SkipSpace(std::size_t at) const {
        while (at < text_.size() && IsSpace(text_[at]))
            ++at;
        return at;
    }

    // Where the value that begins at `at` ends.
    std::size_t ValueEnd(std::size_t at) const {
        const char first = text_[at];
        if (first == '"')
            return StringEnd(at);
        if (first != '{' && first != '[')
            return ScalarEnd(at);
        // One counter serves both kinds of bracket, as accepted text nests them properly. Strings
        // are skipped whole, so a bracket inside one does not count: in [1,"]"] the string spans 3
        // to 5, the bracket at 6 brings the depth to 0, and the end is 7.
        std::size_t depth = 0;
        for (;;) {
            const char c = text_[at];
            if (c == '"') {
                at = StringEnd(at);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return at + 1;
            ++at;
        }
    }

    // Calls `item` with where each element of the array, or each member's value of the object,
    // at `at` begins; a scalar has none.
    template <typename Item> void Items(std::size_t at, Item&& item) const {
        const char open = text_[at];
        if (open != '{' && open != '[')
            return;
        at = SkipSpace(at + 1);
        while (text_[at] != '}' && text_[at] != ']') {
            if (open == '{')
                at = SkipSpace(SkipSpace(StringEnd(at)) + 1); // the name and its colon
            // `item` gets the start of the value, for an object the place behind the name and
            // colon. The walk then measures the value itself, so `item` cannot end it early.
            item(at);
            at = SkipSpace(ValueEnd(at));
            if (text_[at] == ',')
                at = SkipSpace(at + 1);
        }
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::size_t StringEnd(std::size_t at) const {
        for (++at; text_[at] != '"'; ++at)
            if (text_[at] == '\\')
                ++at;
        return at + 1;
    }

    std::size_t ScalarEnd(std::size_t at) const {
        // The length test is needed here, since a scalar can be the whole document: "42" ends with
        // the text, not with a comma or bracket.
        while (at < text_.size() && !IsSpace(text_[at]) && text_[at] != ',' && text_[at] != ']' &&
               text_[at] != '}')
            ++at;
        return at;
    }

    std::string_view text_;
};

} // namespace

FirstItemOutline::FirstItemOutline(std::string_view text) : text_(text) {
    // Start positions are stored in 32 bits; a longer text would have them cut off, so it is
    // refused before any work is done.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw ServiceError(FailureKind::EJSONParser, "JSON text too large");
    CheckSyntax(text);
    const Walk walk(text);
    // npos marks "none seen yet". Items visits the later items too, but only the first is kept.
    std::size_t firstItem = std::string_view::npos;
    walk.Items(walk.SkipSpace(0), [&](std::size_t at) {
        if (firstItem == std::string_view::npos)
            firstItem = at;
    });
    if (firstItem == std::string_view::npos)
        return;
    firstItemIsArray_ = text[firstItem] == '[';
    // Counting first costs a second walk, but lets the vector reserve the exact size instead of
    // growing by copying.
    std::size_t count = 0;
    walk.Items(firstItem, [&](std::size_t) { ++count; });
    starts_.reserve(count);
    walk.Items(firstItem, [&](std::size_t at) { starts_.push_back(static_cast<std::uint32_t>(at)); });
}

std::string_view FirstItemOutline::ItemText(std::size_t index) const {
    // An index out of range throws std::out_of_range, not a ServiceError. The end is found anew at
    // each call, which is why only the start is stored.
    const std::size_t start = starts_.at(index);
    return text_.substr(start, Walk(text_).ValueEnd(start) - start);
}

boost::json::value Parse(std::string_view text) {
    boost::json::parser parser;
    boost::system::error_code ec;
    // write() expects the whole document at once, so text cut short and text left over both set
    // `ec`. release() may be called only after a complete parse.
    const std::size_t used = parser.write(text.data(), text.size(), ec);
    if (ec)
        Refuse(text, ec, used);
    return parser.release();
}

std::size_t ItemCount(const boost::json::value& value) {
    // A repeated name counts once here, because the built object keeps one member per name:
    // {"a":1,"a":2} has one item in the tree but two in an outline.
    if (const auto* object = value.if_object())
        return object->size();
    if (const auto* array = value.if_array())
        return array->size();
    return 0;
}

const boost::json::value& Item(const boost::json::value& value, std::size_t index) {
    // This test also turns away scalars, whose count is 0, so what is not an object below must be
    // an array.
    if (index < ItemCount(value)) {
        if (const auto* object = value.if_object())
            return (object->begin() + static_cast<std::ptrdiff_t>(index))->value();
        return value.get_array()[index];
    }
    throw ServiceError(FailureKind::EJSON, "Item index " + std::to_string(index) + " out of range");
}

const boost::json::value* Member(const boost::json::value& value, std::string_view name) {
    const auto* object = value.if_object();
    return object ? object->if_contains(name) : nullptr;
}

std::string Text(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::string:
        return std::string(value.get_string());
    case boost::json::kind::int64:
        return std::to_string(value.get_int64());
    case boost::json::kind::uint64:
        return std::to_string(value.get_uint64());
    case boost::json::kind::double_: {
        // to_chars writes the shortest digits that read back as the same double, independent of
        // the locale: 0.5 gives "0.5", 2.0 gives "2". The longest such text has 24 characters, so
        // 32 are enough and the error code needs no look.
        std::array<char, 32> digits{};
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value.get_double()).ptr;
        return std::string(digits.data(), end);
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? "True" : "False";
    case boost::json::kind::null:
        throw ServiceError(FailureKind::EJSON, "Cannot convert data from Null value");
    case boost::json::kind::array:
        throw ServiceError(FailureKind::EJSON, "Cannot convert data from array value");
    case boost::json::kind::object:
        throw ServiceError(FailureKind::EJSON, "Cannot convert data from object value");
    }
    // Not reached for a valid kind, as the cases above return or throw.
    return {};
}

} // namespace Projectapi::Json
