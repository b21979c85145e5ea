/*
 * Reads the two texts of a manual proxy setup without asking the system for anything. Both are cut
 * into entries by the same splitter; one function then picks a single proxy address for https
 * requests, the other tests a host against the entries with a small wildcard matcher. Nothing is
 * kept between calls.
 */
#include "InternetOptionsRules.h"

#include "AsciiText.h"

#include <algorithm>
#include <vector>

namespace Projectapi::InternetOptions {

namespace {

std::vector<std::string> Entries(const std::string& list, const char* separators) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        const auto end = std::min(list.find_first_of(separators, at), list.size());
        // Separators in a row leave no empty entry: "a; b" gives "a" and "b".
        if (end > at)
            entries.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

// "*" matches any run of characters, the rest itself; iterative, so a long pattern cannot make it
// take long.
bool WildcardMatches(const std::string& pattern, const std::string& text) {
    std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // The latest star takes one character more and matching restarts behind it. With "*ab"
            // and "aab", the second "a" fails against "b", so the star takes the first "a" and
            // "ab" then matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string HttpsProxyFromList(const std::string& list) {
    std::string https, plain, socks;
    for (const std::string& entry : Entries(list, "; \t\r\n")) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos) {
            // The first entry of its kind wins, whatever follows it.
            if (plain.empty())
                plain = entry;
            continue;
        }
        const std::string scheme = AsciiLower(entry.substr(0, equals));
        const std::string address = entry.substr(equals + 1);
        if (scheme == "https" && https.empty())
            https = address;
        else if (scheme == "socks" && socks.empty())
            socks = address;
    }
    if (!https.empty())
        return https;
    if (!plain.empty())
        return plain;
    if (!socks.empty())
        return socks.find("://") == std::string::npos ? "socks://" + socks : socks;
    return {};
}

bool BypassListExempts(const std::string& bypass, const std::string& host, unsigned short port) {
    const std::string name = AsciiLower(host);
    const std::string nameAndPort = name + ":" + std::to_string(port);
    for (std::string entry : Entries(bypass, ";, \t\r\n")) {
        entry = AsciiLower(entry);
        if (entry == "<local>") {
            if (name.find('.') == std::string::npos && name.find(':') == std::string::npos)
                return true;
            continue;
        }
        if (const auto scheme = entry.find("://"); scheme != std::string::npos) {
            if (entry.compare(0, scheme, "https") != 0)
                continue;
            entry.erase(0, scheme + 3);
        }
        // Tested after the scheme is cut off, whose own colon would count as a port. "*.a.com" is
        // compared with "x.a.com", but "*.a.com:8443" with "x.a.com:8443".
        const bool withPort = entry.find(':') != std::string::npos;
        if (WildcardMatches(entry, withPort ? nameAndPort : name))
            return true;
    }
    return false;
}

} // namespace Projectapi::InternetOptions
