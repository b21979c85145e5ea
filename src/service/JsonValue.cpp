#include "JsonValue.h"

#include "ServiceError.h"

#include <boost/json/parse.hpp>

#include <array>
#include <charconv>

namespace Projectapi::Json {

boost::json::value Parse(std::string_view text) {
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(text, ec);
    if (ec)
        throw ServiceError("EJSONParser", ec.message());
    return value;
}

std::size_t ItemCount(const boost::json::value& value) {
    if (const auto* object = value.if_object())
        return object->size();
    if (const auto* array = value.if_array())
        return array->size();
    return 0;
}

const boost::json::value& Item(const boost::json::value& value, std::size_t index) {
    if (index < ItemCount(value)) {
        if (const auto* object = value.if_object())
            return (object->begin() + static_cast<std::ptrdiff_t>(index))->value();
        return value.get_array()[index];
    }
    throw ServiceError("EJSON", "Item index " + std::to_string(index) + " out of range");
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
        std::array<char, 32> digits{};
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value.get_double()).ptr;
        return std::string(digits.data(), end);
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? "True" : "False";
    case boost::json::kind::null:
        throw ServiceError("EJSON", "Cannot convert data from Null value");
    case boost::json::kind::array:
        throw ServiceError("EJSON", "Cannot convert data from array value");
    case boost::json::kind::object:
        throw ServiceError("EJSON", "Cannot convert data from object value");
    }
    return {};
}

} // namespace Projectapi::Json
