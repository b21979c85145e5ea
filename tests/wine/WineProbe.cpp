// A helper for the end-to-end runs under Wine, doing what a person or an administrator
// would do on Windows and what no Linux tool can see:
//   wine_probe trust FILE.pem   adds the certificate to the machine's trusted roots
//   wine_probe windows          lists the visible windows: one line each,
//                               "<depth> <class> <left> <top> <right> <bottom> <title>",
//                               the rectangle being the client area in screen coordinates
//   wine_probe value KEY NAME   prints a value under HKEY_CURRENT_USER\KEY (HKEY_LOCAL_MACHINE\KEY
//                               for "HKLM\KEY") as "<type> <data>",
//                               text as UTF-8 (which Wine's reg.exe does not promise), a
//                               binary value by its size; exit status 1 when it is missing
//   wine_probe commandline EXE  prints the command line of each running process whose
//                               program file is named EXE (letter case aside), one a line,
//                               read from the process itself as an auditing tool reads it
//   wine_probe hold FILE SECONDS  keeps FILE open for that long, sharing it with no one, as
//                               a virus scanner or backup may; prints "holding" once open
//   wine_probe instances        lists the program's instance windows (hidden top-level
//                               windows of class TaskvaleZazaInstance): "<process id> <title>"
//   wine_probe credential NAME  prints the user name of the Credential Manager's generic
//                               credential NAME, never its secret; exit status 1 when there is none
#include <windows.h>

// After windows.h, whose types it uses.
#include <wincred.h>

#include <tlhelp32.h>
#include <wincrypt.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

int Trust(const char* pemFile) {
    std::ifstream in(pemFile, std::ios::binary);
    std::ostringstream pem;
    pem << in.rdbuf();
    const std::string text = pem.str();
    DWORD size = 0;
    if (!CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        std::fprintf(stderr, "wine_probe: %s holds no certificate\n", pemFile);
        return 1;
    }
    std::string der(size, '\0');
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                         &size, nullptr, nullptr);
    HCERTSTORE roots =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!roots) {
        std::fprintf(stderr, "wine_probe: cannot open the machine's roots\n");
        return 1;
    }
    const BOOL added =
        CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(roots, 0);
    if (!added) {
        std::fprintf(stderr, "wine_probe: the certificate was refused (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}

void Print(HWND window, int depth) {
    wchar_t className[256] = L"";
    wchar_t title[512] = L"";
    GetClassNameW(window, className, 256);
    GetWindowTextW(window, title, 512);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%d %s %ld %ld %ld %ld %s\n", depth, Utf8(className).c_str(), origin.x, origin.y,
                origin.x + client.right, origin.y + client.bottom, Utf8(title).c_str());
}

BOOL CALLBACK PrintChild(HWND window, LPARAM) {
    if (IsWindowVisible(window))
        Print(window, 1);
    return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
    if (!IsWindowVisible(window))
        return TRUE;
    Print(window, 0);
    EnumChildWindows(window, PrintChild, 0);
    return TRUE;
}

std::wstring Wide(const char* utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
    return wide;
}

int PrintValue(const char* key, const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    // "HKLM\..." names the machine's key; any other key is the current user's.
    HKEY root = HKEY_CURRENT_USER;
    if (std::strncmp(key, "HKLM\\", 5) == 0) {
        root = HKEY_LOCAL_MACHINE;
        key += 5;
    }
    const std::wstring wideKey = Wide(key);
    const std::wstring wideName = Wide(name);
    if (RegGetValueW(root, wideKey.c_str(), wideName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS)
        return 1;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    RegGetValueW(root, wideKey.c_str(), wideName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                 &size);
    switch (type) {
    case REG_SZ:
        std::printf("REG_SZ %s\n", Utf8(data.c_str()).c_str());
        break;
    case REG_DWORD:
        std::printf("REG_DWORD %lu\n", *reinterpret_cast<const DWORD*>(data.data()));
        break;
    case REG_BINARY:
        std::printf("REG_BINARY %lu bytes\n", size);
        break;
    default:
        std::printf("type%lu %lu bytes\n", type, size);
    }
    std::fflush(stdout);
    return 0;
}

// The command line as Windows keeps it for the process: in its process parameters, which
// the process environment block points to.
std::wstring CommandLineOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process)
        return L"?";
    std::wstring commandLine = L"?";
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(),
                              parameters.CommandLine.Length, nullptr))
            commandLine = text;
    }
    CloseHandle(process);
    return commandLine;
}

int PrintCommandLines(const char* exeName) {
    const std::wstring wanted = Wide(exeName);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, wanted.c_str()) == 0)
            std::printf("%s\n", Utf8(CommandLineOf(entry.th32ProcessID).c_str()).c_str());
    CloseHandle(snapshot);
    std::fflush(stdout);
    return 0;
}

int Hold(const char* file, const char* seconds) {
    // The arguments come in the ANSI code page.
    HANDLE held = CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "wine_probe: cannot open %s (%lu)\n", file, GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(seconds)) * 1000);
    CloseHandle(held);
    return 0;
}

int PrintInstances() {
    for (HWND window = nullptr;
         (window = FindWindowExW(nullptr, window, L"TaskvaleZazaInstance", nullptr));) {
        wchar_t title[512] = L"";
        GetWindowTextW(window, title, 512);
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        std::printf("%lu %s\n", processId, Utf8(title).c_str());
    }
    std::fflush(stdout);
    return 0;
}

int PrintCredentialUser(const char* name) {
    PCREDENTIALW found = nullptr;
    if (!CredReadW(Wide(name).c_str(), CRED_TYPE_GENERIC, 0, &found))
        return 1;
    std::printf("%s\n", found->UserName ? Utf8(found->UserName).c_str() : "");
    std::fflush(stdout);
    CredFree(found);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "trust" && argc == 3)
        return Trust(argv[2]);
    if (command == "value" && argc == 4)
        return PrintValue(argv[2], argv[3]);
    if (command == "commandline" && argc == 3)
        return PrintCommandLines(argv[2]);
    if (command == "hold" && argc == 4)
        return Hold(argv[2], argv[3]);
    if (command == "instances")
        return PrintInstances();
    if (command == "credential" && argc == 3)
        return PrintCredentialUser(argv[2]);
    if (command == "windows") {
        EnumWindows(PrintTopLevel, 0);
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: wine_probe trust FILE.pem | windows | value KEY NAME | commandline EXE | "
                         "hold FILE SECONDS | instances | credential NAME\n");
    return 2;
}
