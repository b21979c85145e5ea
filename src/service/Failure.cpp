/*
 * Turns failure kinds, sign-in schemes and routes into text: the two switches supply the names,
 * which ErrorReport and RouteText join with the stored fields.
 */
#include "Failure.h"

namespace Projectapi {

std::string_view KindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::EInOutError:
        return "EInOutError";
    case FailureKind::ESocketError:
        return "ESocketError";
    case FailureKind::EHTTPClient:
        return "EHTTPClient";
    case FailureKind::EFOpenError:
        return "EFOpenError";
    case FailureKind::EReadError:
        return "EReadError";
    case FailureKind::EJSONParser:
        return "EJSONParser";
    case FailureKind::EJSON:
        return "EJSON";
    case FailureKind::EProxyError:
        return "EProxyError";
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // of an enumerator left out.
    return "EUnknown";
}

std::string_view SchemeName(ProxyScheme scheme) {
    switch (scheme) {
    case ProxyScheme::Negotiate:
        return "Negotiate";
    case ProxyScheme::Ntlm:
        return "NTLM";
    case ProxyScheme::Basic:
        return "Basic";
    }
    return "?";
}

std::string Failure::ErrorReport() const {
    std::string report(reportPrefix);
    report += KindName(kind);
    report += '/';
    report += message;
    return report;
}

std::string RouteText(const std::optional<ProxyRoute>& route) {
    if (!route)
        return "direct";
    // Both branches make a std::string, since a string_view does not join with + here. Proxy
    // "p:8080" from "https_proxy" without a scheme gives "proxy p:8080 (from https_proxy), sign-in
    // none".
    return "proxy " + route->proxy + " (from " + route->origin + "), sign-in " +
           (route->scheme ? std::string(SchemeName(*route->scheme)) : std::string("none"));
}

} // namespace Projectapi
