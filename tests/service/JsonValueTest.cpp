// The four readings of a JSON value that the routines and the notification poll use.
#include "service/JsonValue.h"
#include "service/ServiceError.h"

#include <gtest/gtest.h>

using namespace Projectapi;

// Pins how JSON values are turned into text, counted, indexed and looked up by name, and which
// error kind each refusal has. The parsed tree is the reference: the outline, which works on the
// raw text, must find the same items and fail with the same message as Json::Parse.
TEST(JsonValueTest, TextForms) {
    struct Case {
        const char* json;
        const char* text;
    };
    for (const Case& c : {Case{R"("B\u00e4r \"x\"")", "B\xC3\xA4r \"x\""}, Case{"12", "12"}, Case{"-3", "-3"},
                          Case{"18446744073709551615", "18446744073709551615"}, Case{"1.5", "1.5"},
                          Case{"true", "True"}, Case{"false", "False"}, Case{R"("")", ""}})
        EXPECT_EQ(Json::Text(Json::Parse(c.json)), c.text) << c.json;

    // Null is an error and not an empty text, unlike the empty string above.
    for (const Case& c : {Case{"null", "Cannot convert data from Null value"},
                          Case{"[1]", "Cannot convert data from array value"},
                          Case{R"({"a":1})", "Cannot convert data from object value"}}) {
        try {
            Json::Text(Json::Parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EJSON);
            EXPECT_EQ(failure.message(), c.text);
        }
    }
}

TEST(JsonValueTest, ItemsFollowTheOrderOfTheText) {
    // "z" stands before "a", so sorting the keys would be noticed.
    const auto object = Json::Parse(R"({"z":"first","a":[1,2,3],"m":null})");
    EXPECT_EQ(Json::ItemCount(object), 3u);
    EXPECT_EQ(Json::Text(Json::Item(object, 0)), "first");
    EXPECT_EQ(Json::ItemCount(Json::Item(object, 1)), 3u);
    // Item 1 is the array under "a", and its item 2 is the number 3.
    EXPECT_EQ(Json::Text(Json::Item(Json::Item(object, 1), 2)), "3");
    // Three items have the indexes 0 to 2; the count itself is already out of range.
    EXPECT_THROW(Json::Item(object, 3), ServiceError);
    for (const char* scalar : {R"("abc")", "5", "true", "null"})
        EXPECT_EQ(Json::ItemCount(Json::Parse(scalar)), 0u) << scalar;

    // A missing member gives a null pointer, not an exception. Names are case-sensitive, and
    // asking an array for a member also gives null.
    ASSERT_NE(Json::Member(object, "a"), nullptr);
    EXPECT_EQ(Json::Member(object, "A"), nullptr);
    EXPECT_EQ(Json::Member(Json::Item(object, 1), "a"), nullptr);

    try {
        Json::Parse("{\"a\":");
        ADD_FAILURE() << "parsed";
    } catch (const ServiceError& failure) {
        EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EJSONParser);
        EXPECT_FALSE(failure.message().empty());
    }
}

TEST(JsonValueTest, OutlineFindsTheItemsOfTheFirstItemAsTheParsedDocumentHoldsThem) {
    // Brackets, quotes and backslashes inside strings must not be taken for structure. The first
    // item may also be an object, whose values are then the items, or a scalar or absent, which
    // leaves none.
    for (const char* text : {
             R"({"data":[{"id":1},{"id":2,"data":{"message":"x"}}],"meta":{}})",
             " \r\n\t{ \"data\" : [ 1 , \"two\" ,\n[3, [4]] , {\"five\" : 5} , null , true , -6.5e+3 ] } \n",
             R"({"data":["]}\"{[","\\",{"a\"]":"}\\\""}, "\u005d"]})",
             R"({"list":{"a":{"id":1},"b":[],"c":"z"},"data":[9]})",
             R"([[1,2],[3]])",
             R"({"data":[]})",
             R"({"data":{}})",
             R"({"data":"text"})",
             R"({"data":12})",
             R"({})",
             R"([])",
             R"("scalar")",
             "7",
         }) {
        SCOPED_TRACE(text);
        const boost::json::value document = Json::Parse(text);
        const Json::FirstItemOutline outline(text);
        const std::size_t expected =
            Json::ItemCount(document) > 0 ? Json::ItemCount(Json::Item(document, 0)) : 0;
        // Stops here on a wrong count, because the loop below would then ask for items the outline
        // does not have.
        ASSERT_EQ(outline.Count(), expected);
        for (std::size_t i = 0; i < expected; ++i)
            EXPECT_EQ(Json::Parse(outline.ItemText(i)), Json::Item(Json::Item(document, 0), i)) << i;
    }

    // Some of these break only after a complete first item, as in {"data":[1]} x, so the outline
    // has to check the text to its end.
    for (const char* broken : {"", "{\"data\":[1,2]", "{\"data\":[1]} x", "[1,]", "{\"a\" 1}", "nul"}) {
        SCOPED_TRACE(broken);
        std::string parserMessage;
        try {
            Json::Parse(broken);
        } catch (const ServiceError& failure) {
            parserMessage = failure.message();
        }
        try {
            Json::FirstItemOutline outline(broken);
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& failure) {
            EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EJSONParser);
            // Compared with what the parser just said about the same text, so the wording is not
            // fixed here.
            EXPECT_EQ(failure.message(), parserMessage);
        }
    }
}
