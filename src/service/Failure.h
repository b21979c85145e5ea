#pragma once

#include <string>
#include <string_view>

namespace Projectapi {

// What can go wrong with a request to the service or with reading its answer. The names are the
// ones the error reports show (KindName).
enum class FailureKind {
    EInOutError,  // the TLS library cannot be initialised
    ESocketError, // the service's name, the connection or the TLS handshake
    EHTTPClient,  // the exchange: a status that a GET does not take, a broken or oversized answer
    EFOpenError,  // the import file cannot be opened
    EReadError,   // the import file cannot be read, or changed while it was sent
    EJSONParser,  // an answer that is not JSON
    EJSON,        // JSON without what the program reads of it
    EProxyError,  // the proxy: its name, the connection to it, its answer or its refusal
};

// "EInOutError", "ESocketError", ...
std::string_view KindName(FailureKind kind);

// How the user hears of a failure; each request says which way suits it.
enum class Reporting {
    // Not by the request: its caller says it in its own way (the poll in the tray icon's
    // tooltip), or not at all.
    Quiet,
    // The request's error report: a message box with the request's prefix, the kind's name,
    // "/" and the message. The caller goes on as after any failed request.
    ErrorReport,
    // The program's error report, which lets the user go on or end the program; the handler
    // that made the request stops there.
    ProgramError,
};

struct Failure {
    FailureKind kind = FailureKind::EHTTPClient;
    std::string message;
    // The HTTP status behind the failure, so that a refused key (401) or a proxy that wants a
    // sign-in (407) can be told from other failures: the service's status for a GET answered
    // with another one than 200 (EHTTPClient), the proxy's for a tunnel it refused
    // (EProxyError); 0 for every other failure.
    int status = 0;
    Reporting reporting = Reporting::Quiet;
    // The request's prefix of its error report, ending with a blank.
    std::string_view reportPrefix;

    // The error report's text: the prefix, the kind's name, "/" and the message.
    std::string ErrorReport() const;
};

} // namespace Projectapi
