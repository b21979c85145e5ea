/*
 * Lets a link reach the desktop only when it is an http or https address with a host.
 * OpenWebAddress first encodes the blanks behind the host, then has IsWebAddress judge the encoded
 * text and opens that same text, so what was checked is what is opened.
 */
#include "platform/WebAddress.h"

#include "platform/Desktop.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

namespace {

// Only the first text is folded, so the second must already be in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return text.size() == lowerCase.size() &&
           std::equal(text.begin(), text.end(), lowerCase.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool HasBlankOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

// The host of "user@host:port", or of "[v6]:port".
std::string_view HostOf(std::string_view authority) {
    // The last '@' ends the user part: "a@b@host" leaves "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // For "[::1]:80" the bracket closes at 4, so three characters from 1 give "::1"; an
        // unclosed bracket yields no host.
        return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// Each blank after the scheme's "//" and the host is encoded as "%20"; a blank before
// that stays, and the address is no web address then.
std::string EncodeBlanksAfterTheHost(const std::string& address) {
    const auto authority = address.find("//");
    if (authority == std::string::npos)
        return address;
    const auto afterHost = address.find_first_of("/?#\\", authority + 2);
    if (afterHost == std::string::npos)
        return address;
    std::string encoded = address.substr(0, afterHost);
    for (const char c : address.substr(afterHost)) {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

} // namespace

bool IsWebAddress(const std::string& address) {
    const std::string_view text(address);
    if (HasBlankOrControl(text))
        return false;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view scheme = text.substr(0, colon);
    if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https"))
        return false;
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    return !HostOf(authority).empty();
}

void OpenWebAddress(Desktop& desktop, const std::string& address) {
    const std::string encoded = EncodeBlanksAfterTheHost(address);
    if (IsWebAddress(encoded))
        desktop.OpenUrl(encoded);
}

} // namespace platform
