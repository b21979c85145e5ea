#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <string>
#include <string_view>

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

} // namespace Projectapi::Json
