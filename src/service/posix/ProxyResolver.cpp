#include "ProxyResolver.h"

namespace Projectapi {

// The desktops' own proxy settings (GNOME, KDE) are not read: the environment is what
// command-line tools, and the desktop sessions that export their proxy, agree on.
std::optional<ProxyServer> ProxyFor(const ServiceAddress& service, const AdministeredProxy& administered) {
    if (!administered.fixed.empty())
        return ParseProxyAddress(administered.fixed, kPolicyProxyOrigin);
    auto proxy = ProxyFromEnvironment(service.host, service.port);
    if (proxy && proxy->host.empty())
        return std::nullopt;
    if (!proxy && !administered.preset.empty())
        return ParseProxyAddress(administered.preset, kPresetProxyOrigin);
    return proxy;
}

} // namespace Projectapi
