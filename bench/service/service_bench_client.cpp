// One call of a service routine as a whole process, against the service that
// TASKVALE_SERVICE_URL names: what the request benchmark times beside curl.
//   service_bench_client notifications KEY
//   service_bench_client upload KEY COMPANY FILE
#include "service/Projectapi.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Projectapi::ApiSession session;
    if (argc > 2)
        session.SetApiKey(argv[2]);
    if (mode == "notifications" && argc == 3) {
        const auto reply = Projectapi::ApiGetNotifications(session);
        return reply.value && !reply.value->empty() ? 0 : 1;
    }
    if (mode == "upload" && argc == 5) {
        const auto reply = Projectapi::ApiUploadFile(session, argv[3], argv[4]);
        if (reply.failure)
            std::cerr << reply.failure->ErrorReport() << '\n';
        if (reply.value.notice)
            std::cerr << *reply.value.notice << '\n';
        return reply.value.projectAddress ? 0 : 1;
    }
    std::cerr << "usage: service_bench_client notifications KEY | upload KEY COMPANY FILE\n";
    return 1;
}
