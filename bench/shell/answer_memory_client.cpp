// One poll's reading of the notifications answer as a process of its own, so that its memory is
// measured apart from the server's: the request (ApiGetNotifications), which reads every
// notification as the poll gets them. Prints the peak resident memory that the request added, in
// bytes, the notifications and the bytes of their display texts.
//   answer_memory_client KEY
// The service that TASKVALE_SERVICE_URL names answers a small warm-up request first.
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
    Projectapi::ApiSession session;
    session.SetApiKey(argv[1]);
    // Libraries, TLS and the allocator are warm; the peak is then reset to what is resident now.
    Projectapi::ApiGetNotifications(session);
    const long long before = ResetPeak();

    const auto reply = Projectapi::ApiGetNotifications(session);
    if (!reply.value || reply.failure)
        return 1;
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < reply.value->size(); ++i)
        textBytes += (*reply.value)[i].displayText.size();

    std::printf("%lld %zu %zu\n", PeakGrowthSince(before), reply.value->size(), textBytes);
    return 0;
}
