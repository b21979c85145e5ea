#include "ProxyResolver.h"

namespace Projectapi {

// The desktops' own proxy settings (GNOME, KDE) are not read: the environment is what
// command-line tools, and the desktop sessions that export their proxy, agree on.
std::optional<ProxyServer> ProxyFor(const ServiceAddress& service) {
    auto proxy = ProxyFromEnvironment(service.host, service.port);
    if (proxy && proxy->host.empty())
        return std::nullopt;
    return proxy;
}

} // namespace Projectapi
