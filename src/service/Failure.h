#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The sign-ins of a proxy that the program can answer, in the order it tries them.
enum class ProxyScheme {
    Negotiate, // Kerberos, or NTLM inside it, as SPNEGO or the Windows "Negotiate" package make it
    Ntlm,
    Basic,
};

// "Negotiate", "NTLM", "Basic": as the proxy's challenge names the scheme.
std::string_view SchemeName(ProxyScheme scheme);

// Why a proxy's sign-in did not come about.
enum class ProxySignInTrouble {
    // The proxy wants a sign-in for which the program has nothing to give: no user name and
    // password for Basic, no usable logon or ticket for Negotiate or NTLM.
    CredentialsWanted,
    // The proxy, or the Kerberos realm behind it, refused the user name and password that the user
    // gave (typed, remembered, or in the proxy's address).
    CredentialsRefused,
    // The proxy refused the sign-in with the user's own logon (ticket, Windows sign-in).
    LogonRefused,
};

// A failure at a proxy that wants a sign-in which the user can answer with a user name and
// password, for the program to ask for them.
struct ProxySignInProblem {
    // "host:port", as the proxy's address names it.
    std::string proxy;
    // "http://host:port": where a password given for Basic goes, readable on the way.
    std::string address;
    // The user name of the credentials that were refused, or that serve no scheme the proxy
    // offers (a Windows sign-in's, which never go out as Basic); empty when there were none.
    std::string user;
    // The schemes the proxy offered that the program knows, in the order of ProxyScheme.
    std::vector<ProxyScheme> offered;
    // The scheme whose sign-in the proxy refused; none when nothing could be sent.
    std::optional<ProxyScheme> refused;
    ProxySignInTrouble trouble = ProxySignInTrouble::CredentialsWanted;
    // The refused credentials came from the proxy's address, which the program cannot change.
    bool fromAddress = false;
};

// How a request went through a proxy: which one, and the sign-in it took (none when the proxy
// let it through without one).
struct ProxyRoute {
    std::string proxy; // "host:port"
    std::optional<ProxyScheme> scheme;
    // Where the proxy was named ("https_proxy", "the Windows proxy settings", ...).
    std::string origin;
};

// The way a request went, as the diagnostics log says it: "direct", or "proxy host:port (from
// where it was named), sign-in SCHEME or none"; never credentials.
std::string RouteText(const std::optional<ProxyRoute>& route);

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
    // Set when the proxy wants a sign-in that a user name and password can give.
    std::optional<ProxySignInProblem> proxySignIn;

    // The error report's text: the prefix, the kind's name, "/" and the message.
    std::string ErrorReport() const;
};

} // namespace Projectapi
