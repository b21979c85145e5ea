#include "shell/TrayStatus.h"

#include <QCoreApplication>

namespace {
// The program's name, in every language.
constexpr const char* kProgramName = "Taskvale-Zaza";
} // namespace

QString ToolTipFor(const TrayStatus& status) {
    QString tip = QString::fromUtf8(kProgramName);
    if (!status.problem.isEmpty())
        tip += " \u2013 " + status.problem;
    else if (status.count > 0)
        tip += " \u2013 " + QCoreApplication::translate("TrayStatus", "%1 ungelesen").arg(status.count);
    if (!status.extraLine.isEmpty())
        tip += "\n" + status.extraLine;
    return tip;
}
