// How a notification's texts are shown.
#include "service/NotificationText.h"

#include <gtest/gtest.h>

using namespace Projectapi;

struct StripCase {
    const char* text;
    const char* stripped;
};

TEST(NotificationText, StripBoldDeletesEveryOpeningTagBeforeAnyClosingTag) {
    const StripCase cases[] = {
        {"<b>Anna</b> hat kommentiert", "Anna hat kommentiert"},
        {"ohne Tags", "ohne Tags"},
        {"", ""},
        {"<B>Anna</B> <i>x</i>", "<B>Anna</B> <i>x</i>"},
        {"<<b>b>fett", "fett"}, // a "<b>" that a deletion brings together goes too
        {"<</b>/b>x", "x"},     // likewise for "</b>"
        {"<b</b>>x", "<b>x"},   // only made by deleting "</b>": every "<b>" went before
        {"a<b>b<b>c</b>d</b>e", "abcde"},
        {"<b>ä</b>€", "ä€"},
    };
    for (const StripCase& c : cases)
        EXPECT_EQ(StripBold(c.text), c.stripped) << c.text;
}

TEST(NotificationText, ShownDateIsTheFirst16Bytes) {
    EXPECT_EQ(ShownDate("2024-01-02 10:11:12.000000Z"), "2024-01-02 10:11");
    EXPECT_EQ(ShownDate("2024-01-02 10:11"), "2024-01-02 10:11");
    EXPECT_EQ(ShownDate("2024"), "2024");
}
