#pragma once

#include "ProxySettings.h"
#include "ServiceAddress.h"

#include <optional>

namespace Projectapi {

// The proxy that a request to the service goes through, asked afresh for every request so that
// a changed setting counts at once; std::nullopt for a direct connection. The environment's
// variables (ProxyFromEnvironment) come first wherever they are set; without them, Linux follows
// the desktop's settings (KDE's kioslaverc in a KDE session, GNOME's org.gnome.system.proxy
// otherwise; a configuration script there is not run and means a direct connection) and
// Windows the user's proxy settings (a configuration script or automatic detection first, then
// the manual proxy with its bypass list). A proxy that cannot be
// used (a SOCKS or https:// address) fails with kind "EProxyError", never with a silent direct
// connection. A proxy that the IT department fixed comes before all of them; a preset one
// stands where they name none.
std::optional<ProxyServer> ProxyFor(const ServiceAddress& service,
                                    const AdministeredProxy& administered = {});

} // namespace Projectapi
