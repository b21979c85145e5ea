#include "platform/ProcessLauncher.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

namespace {

// An argument in double quotes as the C runtime splits a command line: backslashes are
// literal unless they precede a quote, so those and the quote itself are escaped. A
// plain path comes out as just the path in double quotes.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

class ShellProcessLauncher final : public ProcessLauncher {
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
        std::wstring parameters;
        for (const std::string& argument : arguments) {
            if (!parameters.empty())
                parameters += L' ';
            parameters += Quoted(win::Wide(argument));
        }
        const std::wstring file = L"\"" + win::Wide(program) + L"\"";
        const HINSTANCE result =
            ShellExecuteW(nullptr, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(result) > 32;
    }
};

} // namespace

std::unique_ptr<ProcessLauncher> CreateProcessLauncher() {
    return std::make_unique<ShellProcessLauncher>();
}

} // namespace platform
