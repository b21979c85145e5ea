#include "platform/ProcessLauncher.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <optional>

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

// ShellExecute takes no environment: for a program file and the default verb it creates the
// process inside the call, from this process's environment as it is then. So the added
// variables are set here for that one call and put back afterwards, whatever its outcome;
// processes are started from the GUI thread alone, so no other start sees them. (A start
// that asked for elevation would go through the consent service and lose them; the
// program's manifest runs it as invoker, which also keeps Windows' installer detection
// from elevating a copy named "...Setup.exe".)
class EnvironmentForStart {
public:
    explicit EnvironmentForStart(const ProcessLauncher::Environment& environment) {
        for (const auto& [name, value] : environment) {
            const std::wstring wideName = win::Wide(name);
            saved_.push_back({wideName, Current(wideName)});
            SetEnvironmentVariableW(wideName.c_str(), win::Wide(value).c_str());
        }
    }
    ~EnvironmentForStart() {
        for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry)
            SetEnvironmentVariableW(entry->name.c_str(), entry->value ? entry->value->c_str() : nullptr);
    }
    EnvironmentForStart(const EnvironmentForStart&) = delete;
    EnvironmentForStart& operator=(const EnvironmentForStart&) = delete;

private:
    struct Saved {
        std::wstring name;
        std::optional<std::wstring> value;
    };

    static std::optional<std::wstring> Current(const std::wstring& name) {
        std::wstring value(GetEnvironmentVariableW(name.c_str(), nullptr, 0), L'\0');
        if (value.empty())
            return std::nullopt;
        value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size())));
        return value;
    }

    std::vector<Saved> saved_;
};

class ShellProcessLauncher final : public ProcessLauncher {
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment) override {
        const EnvironmentForStart started(environment);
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
