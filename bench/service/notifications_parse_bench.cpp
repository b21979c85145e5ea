// Reading a notifications answer with 10,000 notifications, as ApiGetNotifications reads it.
// Prints figures only.
#include "service/JsonValue.h"
#include "service/ServiceAnswers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// The answer text is built once, outside the timed part, so the figures cover
// ReadNotificationsAnswer alone. No server takes part. The program returns 1 without printing
// figures if a round fails.
int main() {
    constexpr int kNotifications = 10'000;
    std::string answer = R"({"data":[)";
    for (int i = 0; i < kNotifications; ++i) {
        if (i > 0)
            answer += ',';
        answer +=
            R"({"id":)" + std::to_string(100000 + i) +
            R"(,"updated_at":"2024-01-02 10:00:00","data":{"message":"Aufgabe )" + std::to_string(i) +
            R"( wurde ge\u00e4ndert: Entwurf der Fassade pr\u00fcfen","link":"https://harbolt.example/projects/42/tasks/)" +
            std::to_string(i) + R"(","user":{"name":"Anna M\u00fcller"}}})";
    }
    answer += R"(],"meta":{"total":10000}})";

    constexpr int kRounds = 21;
    std::vector<double> milliseconds;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto read = Projectapi::ReadNotificationsAnswer(answer);
        const auto stop = std::chrono::steady_clock::now();
        // A read that failed or lost entries would give a meaningless time, so a round counts only
        // when all 10,000 notifications came back.
        if (!read.value || read.value->size() != kNotifications)
            return 1;
        milliseconds.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    // Sorting puts the smallest time first and, with 21 rounds, the median at index 10, with ten
    // values on either side.
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf(
        "notifications answer read, %d notifications (%.1f MiB), median of %d: %.2f ms (min %.2f ms)\n",
        kNotifications, answer.size() / (1024.0 * 1024.0), kRounds, milliseconds[kRounds / 2],
        milliseconds.front());
}
