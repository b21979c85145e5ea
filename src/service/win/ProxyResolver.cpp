/*
 * Chooses the proxy for a connection to the service on Windows. A fixed proxy comes first, then
 * the environment, then the user's Windows settings: the script or automatic detection, and after
 * it the named proxy with its bypass list. The script is asked on a detached thread, which hands
 * its answer over through an object that both sides own, so that the caller can stop waiting.
 */
#include "ProxyResolver.h"

#include "InternetOptionsRules.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Projectapi {

namespace {

// A configuration script is fetched and run by WinHTTP; its own time-outs cover the fetch, and
// the whole lookup, the script's run included, is given up after kScriptBound. A script that
// fails or takes longer counts as no script, as in browsers.
constexpr int kScriptResolveMs = 5'000;
constexpr int kScriptConnectMs = 5'000;
constexpr int kScriptSendMs = 5'000;
constexpr int kScriptReceiveMs = 10'000;
// The four time-outs above add up to 25 seconds, so this bound can end the wait before they do.
constexpr std::chrono::seconds kScriptBound{20};

const char* const kSettingsOrigin = "the Windows proxy settings";
const char* const kScriptOrigin = "the Windows proxy configuration script";

// With -1 the length counts the terminating null, which the resize takes off: "abc" measures 4 and
// ends as 3. A failed measurement leaves a single null, hence an empty text.
std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), length, nullptr, nullptr);
    converted.resize(std::char_traits<char>::length(converted.c_str()));
    return converted;
}

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, converted.data(), length);
    converted.resize(std::char_traits<wchar_t>::length(converted.c_str()));
    return converted;
}

// When the settings cannot be read these defaults stand, the same as for a user who has set
// nothing.
struct UserSettings {
    bool autoDetect = false;
    std::string scriptAddress;
    std::string proxy;
    std::string bypass;
};

UserSettings ReadUserSettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    UserSettings settings;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return settings;
    settings.autoDetect = config.fAutoDetect;
    settings.scriptAddress = Utf8(config.lpszAutoConfigUrl);
    settings.proxy = Utf8(config.lpszProxy);
    settings.bypass = Utf8(config.lpszProxyBypass);
    // The strings belong to the caller after the call and are freed once their text is copied.
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
        if (text)
            GlobalFree(text);
    return settings;
}

// What the script said: no answer, a direct connection, or a proxy list.
struct ScriptAnswer {
    // Tells a script that chose a direct connection from one that gave no answer; only the latter
    // lets ProxyFor go on to the named proxy.
    bool answered = false;
    std::string proxyList; // empty: direct
};

ScriptAnswer AskScript(const std::wstring& url, const UserSettings& settings) {
    ScriptAnswer answer;
    HINTERNET session = WinHttpOpen(L"Taskvale-Zaza", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return answer;
    WinHttpSetTimeouts(session, kScriptResolveMs, kScriptConnectMs, kScriptSendMs, kScriptReceiveMs);
    // Must outlive the lookup, since `options` holds only a pointer to its text.
    const std::wstring scriptAddress = Wide(settings.scriptAddress);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (!scriptAddress.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptAddress.c_str();
    }
    if (settings.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    WINHTTP_PROXY_INFO info{};
    if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
        answer.answered = true;
        if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY)
            answer.proxyList = Utf8(info.lpszProxy);
    }
    for (LPWSTR text : {info.lpszProxy, info.lpszProxyBypass})
        if (text)
            GlobalFree(text);
    WinHttpCloseHandle(session);
    return answer;
}

// Runs AskScript on a thread of its own and waits for it up to kScriptBound; a script that is
// still running then is left to finish alone, and no second one starts while it runs.
ScriptAnswer AskScriptWithin(const std::wstring& url, const UserSettings& settings) {
    static std::atomic<bool> running{false};
    // The exchange tests and sets in one step, so of two callers at once only one starts a thread.
    // The other returns at once, as if there were no script.
    if (running.exchange(true))
        return {};
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        ScriptAnswer answer;
    };
    // The waiting side may leave first: shared ownership keeps the mutex and the answer alive for
    // the thread, which also has its own copies of url and settings.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, url, settings] {
        ScriptAnswer answer = AskScript(url, settings);
        {
            // Locked only after the script has run: wait_for needs the mutex back to return, and a
            // lock held during the run would stretch the wait past its bound.
            std::lock_guard lock(shared->mutex);
            shared->answer = std::move(answer);
            shared->finished = true;
        }
        running = false;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // The predicate also covers a thread that finished before the wait began, and spurious
    // wake-ups.
    if (!shared->done.wait_for(lock, kScriptBound, [&] { return shared->finished; }))
        return {};
    return shared->answer;
}

std::optional<ProxyServer> FromList(const std::string& list, const char* origin) {
    const std::string address = InternetOptions::HttpsProxyFromList(list);
    if (address.empty())
        return std::nullopt;
    return ParseProxyAddress(address, origin);
}

} // namespace

std::optional<ProxyServer> ProxyFor(const ServiceAddress& service, const AdministeredProxy& administered) {
    if (!administered.fixed.empty())
        return ParseProxyAddress(administered.fixed, kPolicyProxyOrigin);
    // An answer with an empty host ends the search without a proxy; only a missing one lets the
    // Windows settings be read.
    if (auto proxy = ProxyFromEnvironment(service.host, service.port))
        return proxy->host.empty() ? std::nullopt : proxy;

    const UserSettings settings = ReadUserSettings();
    if (settings.autoDetect || !settings.scriptAddress.empty()) {
        const std::wstring url = Wide("https://" + service.HostAndPort() + "/");
        const ScriptAnswer answer = AskScriptWithin(url, settings);
        if (answer.answered)
            return FromList(answer.proxyList, kScriptOrigin);
    }
    // A script or detection in the user's settings keeps the preset out even when it gave no
    // answer.
    if (settings.proxy.empty() && !administered.preset.empty() && !settings.autoDetect &&
        settings.scriptAddress.empty())
        return ParseProxyAddress(administered.preset, kPresetProxyOrigin);
    // The bypass list applies to the named proxy only; a script's answer has returned before this.
    if (settings.proxy.empty() ||
        InternetOptions::BypassListExempts(settings.bypass, service.host, service.port))
        return std::nullopt;
    return FromList(settings.proxy, kSettingsOrigin);
}

} // namespace Projectapi
