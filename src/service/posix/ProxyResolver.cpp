#include "ProxyResolver.h"

#include "AsciiText.h"
#include "ServiceError.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace Projectapi {

namespace {

const char* const kGnomeOrigin = "the GNOME proxy settings";
const char* const kKdeOrigin = "the KDE proxy settings";
constexpr off_t kMaxKdeSettingsBytes = 1024 * 1024;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The proxy that `address` names for `service`, unless `exempt` lists the service's host.
std::optional<ProxyServer> Named(std::string address, const std::string& exempt,
                                 const ServiceAddress& service, const char* origin) {
    if (NoProxyExempts(exempt, service.host, service.port))
        return ProxyServer{};
    return ParseProxyAddress(address, origin);
}

// --- GNOME: org.gnome.system.proxy through GSettings --------------------------------------

struct Unref {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

std::string TakeString(gchar* text) {
    std::string taken = text ? text : "";
    g_free(text);
    return taken;
}

std::optional<ProxyServer> GnomeProxy(const ServiceAddress& service) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
    if (!schema)
        return std::nullopt; // no GNOME here
    g_settings_schema_unref(schema);
    const Settings settings(g_settings_new("org.gnome.system.proxy"));
    // "auto" names a configuration script, which the program does not run: direct, as without.
    if (TakeString(g_settings_get_string(settings.get(), "mode")) != "manual")
        return std::nullopt;
    const Settings https(g_settings_get_child(settings.get(), "https"));
    std::string host = Trimmed(TakeString(g_settings_get_string(https.get(), "host")));
    const int port = g_settings_get_int(https.get(), "port");
    if (host.empty() || port <= 0)
        return std::nullopt;
    gchar** ignored = g_settings_get_strv(settings.get(), "ignore-hosts");
    std::string exempt;
    for (gchar** entry = ignored; entry && *entry; ++entry)
        exempt += std::string(exempt.empty() ? "" : ",") + *entry;
    g_strfreev(ignored);
    if (host.find(':') != std::string::npos && host.find("://") == std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return Named(host + ":" + std::to_string(port), exempt, service, kGnomeOrigin);
}

// --- KDE: [Proxy Settings] of kioslaverc ----------------------------------------------------

// The file's text when it is a regular file of a bounded size; opening waits for nothing.
std::optional<std::string> ReadSettingsFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxKdeSettingsBytes) {
        std::string content(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t filled = 0;
        while (filled < content.size()) {
            const ssize_t got = read(fd, content.data() + filled, content.size() - filled);
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        content.resize(filled);
        text = std::move(content);
    }
    close(fd);
    return text;
}

// The entries of one group of a KDE configuration file; "key[$e]" counts as "key".
std::map<std::string, std::string> KdeGroup(const std::string& text, const std::string& group) {
    std::map<std::string, std::string> entries;
    bool inGroup = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        std::string key = Trimmed(line.substr(0, equals));
        if (const auto marker = key.find('['); marker != std::string::npos)
            key.resize(marker);
        entries[key] = Trimmed(line.substr(equals + 1));
    }
    return entries;
}

std::optional<ProxyServer> KdeProxy(const ServiceAddress& service) {
    std::string folder = Variable("XDG_CONFIG_HOME");
    if (folder.empty())
        folder = Variable("HOME") + "/.config";
    const std::optional<std::string> text = ReadSettingsFile(folder + "/kioslaverc");
    if (!text)
        return std::nullopt;
    auto entries = KdeGroup(*text, "Proxy Settings");
    const std::string type = entries["ProxyType"];
    std::string address = entries["httpsProxy"];
    if (type == "4") // the variables that the entries name
        address = Variable(address.c_str());
    else if (type !=
             "1") // none, or a configuration script or automatic detection, which the program does not run
        return std::nullopt;
    address = Trimmed(address);
    // KDE writes the port after a blank: "http://proxy.corp 3128".
    if (const auto blank = address.rfind(' '); blank != std::string::npos)
        address = Trimmed(address.substr(0, blank)) + ":" + Trimmed(address.substr(blank + 1));
    if (address.empty())
        return std::nullopt;
    const std::string exempt = entries["NoProxyFor"];
    // With "ReversedException" only the listed hosts go through the proxy.
    if (AsciiLower(entries["ReversedException"]) == "true")
        return NoProxyExempts(exempt, service.host, service.port) ? ParseProxyAddress(address, kKdeOrigin)
                                                                  : ProxyServer{};
    return Named(address, exempt, service, kKdeOrigin);
}

bool KdeSession() {
    const std::string desktops = AsciiLower(Variable("XDG_CURRENT_DESKTOP"));
    return desktops.find("kde") != std::string::npos;
}

} // namespace

// A proxy that the IT department fixed comes first; after the environment, the desktop's own settings: KDE's
// in a KDE session, GNOME's otherwise, where GNOME's schema is installed. A configuration script named there
// is not run: the connection is then direct, as without settings. A preset proxy stands where nothing names
// one.
std::optional<ProxyServer> ProxyFor(const ServiceAddress& service, const AdministeredProxy& administered) {
    if (!administered.fixed.empty())
        return ParseProxyAddress(administered.fixed, kPolicyProxyOrigin);
    auto proxy = ProxyFromEnvironment(service.host, service.port);
    if (!proxy)
        proxy = KdeSession() ? KdeProxy(service) : GnomeProxy(service);
    if (proxy && proxy->host.empty())
        return std::nullopt;
    if (!proxy && !administered.preset.empty())
        return ParseProxyAddress(administered.preset, kPresetProxyOrigin);
    return proxy;
}

} // namespace Projectapi
