// The four readings of a JSON value that the routines and the notification poll use.
#include "service/JsonValue.h"
#include "service/ServiceError.h"

#include <gtest/gtest.h>

using namespace Projectapi;

TEST(JsonValueTest, TextForms) {
    struct Case {
        const char* json;
        const char* text;
    };
    for (const Case& c : {Case{R"("B\u00e4r \"x\"")", "B\xC3\xA4r \"x\""}, Case{"12", "12"}, Case{"-3", "-3"},
                          Case{"18446744073709551615", "18446744073709551615"}, Case{"1.5", "1.5"},
                          Case{"true", "True"}, Case{"false", "False"}, Case{R"("")", ""}})
        EXPECT_EQ(Json::Text(Json::Parse(c.json)), c.text) << c.json;

    for (const Case& c : {Case{"null", "Cannot convert data from Null value"},
                          Case{"[1]", "Cannot convert data from array value"},
                          Case{R"({"a":1})", "Cannot convert data from object value"}}) {
        try {
            Json::Text(Json::Parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), "EJSON");
            EXPECT_EQ(failure.message(), c.text);
        }
    }
}

TEST(JsonValueTest, ItemsFollowTheOrderOfTheText) {
    const auto object = Json::Parse(R"({"z":"first","a":[1,2,3],"m":null})");
    EXPECT_EQ(Json::ItemCount(object), 3u);
    EXPECT_EQ(Json::Text(Json::Item(object, 0)), "first");
    EXPECT_EQ(Json::ItemCount(Json::Item(object, 1)), 3u);
    EXPECT_EQ(Json::Text(Json::Item(Json::Item(object, 1), 2)), "3");
    EXPECT_THROW(Json::Item(object, 3), ServiceError);
    for (const char* scalar : {R"("abc")", "5", "true", "null"})
        EXPECT_EQ(Json::ItemCount(Json::Parse(scalar)), 0u) << scalar;

    ASSERT_NE(Json::Member(object, "a"), nullptr);
    EXPECT_EQ(Json::Member(object, "A"), nullptr);
    EXPECT_EQ(Json::Member(Json::Item(object, 1), "a"), nullptr);

    try {
        Json::Parse("{\"a\":");
        ADD_FAILURE() << "parsed";
    } catch (const ServiceError& failure) {
        EXPECT_EQ(failure.kind(), "EJSONParser");
        EXPECT_FALSE(failure.message().empty());
    }
}
