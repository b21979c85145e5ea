// A long list's way from the service into its window, as a process of its own so that its memory
// is measured apart from the server's: the company answer into the upload dialog's grid, or the
// notifications answer through the poll into the list window, both shown offscreen. Prints the
// rows listed, the peak resident memory this added in bytes, and the milliseconds the GUI thread
// was busy.
//   list_memory_client companies|notifications KEY
// The service that TASKVALE_SERVICE_URL names answers a small warm-up request first.
#include "forms/XMLUploader.h"
#include "forms/uNotyList.h"
#include "service/ApiSession.h"
#include "service/Projectapi.h"
#include "shell/NotificationPoll.h"
#include "support/Controls.h"
#include "support/ProcessMemory.h"
#include "support/RecordingDesktop.h"

#include <QApplication>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

template <class Work> double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: list_memory_client companies|notifications KEY\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    RecordingDesktop desktop;
    Projectapi::ApiSession session;
    session.SetApiKey(argv[2]);
    // Libraries, TLS, fonts and the allocator are warm; the peak is then reset to what is
    // resident now.
    Projectapi::ApiGetNotifications(session);

    int rows = 0;
    double busyMs = 0;
    long long before = 0;
    const auto measureFrom = [&] {
        QApplication::processEvents();
        before = ResetPeak();
    };
    if (mode == "companies") {
        TFormXMLUpload dialog(desktop, session);
        dialog.show();
        measureFrom();
        busyMs = Milliseconds([&] {
            dialog.QueryProjects();
            QApplication::processEvents();
        });
        rows = dialog.StringGrid1->model()->rowCount();
    } else {
        TFNotyList list(nullptr, desktop, session, {});
        list.show();
        NotificationPoll poll(session, desktop, [](const Balloon&) {});
        QObject::connect(&poll, &NotificationPoll::NotificationsRead, &list, &TFNotyList::ShowNotifications);
        poll.SetListReady();
        measureFrom();
        busyMs = Milliseconds([&] {
            poll.Timer1Timer();
            QApplication::processEvents();
        });
        rows = DataRows(*Find<QTableView>(list, "NotifyGrid"));
    }
    if (!desktop.messages.empty() || !desktop.errorReports.empty()) {
        std::fprintf(stderr, "list_memory_client: %s\n",
                     (desktop.messages.empty() ? desktop.errorReports : desktop.messages).front().c_str());
        return 1;
    }
    std::printf("%d %lld %.0f\n", rows, PeakGrowthSince(before), busyMs);
    return 0;
}
