/*
 * Turns a request's optional failure into what the user sees, and tells the caller whether to go
 * on; no failure counts as going on.
 */
#include "forms/FailureReport.h"

#include "platform/Desktop.h"

bool ShowFailure(platform::Desktop& desktop, const std::optional<Projectapi::Failure>& failure) {
    if (!failure)
        return true;
    switch (failure->reporting) {
    case Projectapi::Reporting::Quiet:
        return true;
    case Projectapi::Reporting::ErrorReport:
        desktop.ShowMessage(failure->ErrorReport());
        return true;
    case Projectapi::Reporting::ProgramError:
        // A false answer from the report ends the program.
        if (!desktop.ReportError(failure->message))
            desktop.Terminate();
        return false;
    }
    return true;
}
