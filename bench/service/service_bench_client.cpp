// One call of a service routine as a whole process, against the service that
// TASKVALE_SERVICE_URL names: what the request benchmark times beside curl.
//   service_bench_client notifications KEY
//   service_bench_client upload KEY COMPANY FILE
#include "service/Projectapi.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::string result = "none";
    if (mode == "notifications" && argc == 3) {
        result = Projectapi::ApiGetNotifications(argv[2]).answer;
    } else if (mode == "upload" && argc == 5) {
        Projectapi::UploadReply reply = Projectapi::ApiUploadFile(argv[2], argv[3], argv[4]);
        if (reply.message)
            std::cerr << *reply.message << '\n';
        result = reply.link;
    } else {
        std::cerr << "usage: service_bench_client notifications KEY | upload KEY COMPANY FILE\n";
    }
    return result == "none" ? 1 : 0;
}
