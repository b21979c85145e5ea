// One poll's reading of the notifications answer as a process of its own, so that its memory is
// measured apart from the server's: the request (ApiGetNotifications) and the reading of every
// notification, as the poll does it. Prints the body's size and the peak resident memory that
// the reading added, in bytes.
//   answer_memory_client KEY
// The service that TASKVALE_SERVICE_URL names answers a small warm-up request first.
#include "service/NotificationsAnswer.h"
#include "service/Projectapi.h"
#include "support/ProcessMemory.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: answer_memory_client KEY\n";
        return 2;
    }
    // Libraries, TLS and the allocator are warm; the peak is then reset to what is resident now.
    Projectapi::ApiGetNotifications(argv[1]);
    const long long before = ResetPeak();

    std::string answer = Projectapi::ApiGetNotifications(argv[1]).answer;
    const std::size_t bodyBytes = answer.size();
    if (answer == "none")
        return 1;
    const NotificationsAnswer notifications(std::move(answer));
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < notifications.Count(); ++i)
        textBytes += notifications.At(i).displayText.size();

    std::printf("%zu %lld %zu %zu\n", bodyBytes, PeakGrowthSince(before), notifications.Count(), textBytes);
    return 0;
}
