#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The four ways the program reads a JSON answer of the service. Objects keep their members in
// the order of the text, so "the first item" of an answer is its first member, whatever its name.
namespace Projectapi::Json {

// Parses UTF-8 text ("\u" escapes decoded); fails with kind "EJSONParser" and the parser's message.
boost::json::value Parse(std::string_view text);

// Members of an object, elements of an array; strings, numbers, booleans and null have none.
std::size_t ItemCount(const boost::json::value& value);

// Item `index` (from 0) of an object or array; fails with kind "EJSON" when there is no such item.
const boost::json::value& Item(const boost::json::value& value, std::size_t index);

// The member of that exact name, or nullptr when there is none or `value` is not an object.
const boost::json::value* Member(const boost::json::value& value, std::string_view name);

// A string unchanged, a number in decimal, a boolean as "True" or "False"; null, arrays and
// objects fail with kind "EJSON" ("Cannot convert data from Null value", ...).
std::string Text(const boost::json::value& value);

// The items of a document's first item, found without building the document, so that a large
// answer is read one item at a time: a parsed document takes several times the memory of its
// text. The whole text is checked as Parse checks it (kind "EJSONParser"). An object's members
// count as they stand in the text, a repeated name included. Holds four bytes per item and
// refers to `text`, which must outlive it.
class FirstItemOutline {
public:
    explicit FirstItemOutline(std::string_view text);

    // 0 when the document has no item or its first item has none.
    std::size_t Count() const { return starts_.size(); }
    // Whether the document's first item is an array, an empty one included.
    bool FirstItemIsArray() const { return firstItemIsArray_; }
    // The text of item `index` of the first item, a JSON value of its own.
    std::string_view ItemText(std::size_t index) const;

private:
    std::string_view text_;
    std::vector<std::uint32_t> starts_;
    bool firstItemIsArray_ = false;
};

} // namespace Projectapi::Json
