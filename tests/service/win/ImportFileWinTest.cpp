// The import file while it is uploaded: others may read it, nobody may change it.
#include "service/ImportFile.h"
#include "service/ServiceError.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using Projectapi::ImportFile;
using Projectapi::ServiceError;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class ImportFileWin : public testing::Test {
protected:
    ImportFileWin() { fs::create_directories(folder); }
    ~ImportFileWin() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Opens the file as another program would, itself sharing everything.
    static HANDLE OpenAsAnotherProgram(const fs::path& path, DWORD access) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    const fs::path folder =
        fs::temp_directory_path() / ("taskvale-import-" + std::to_string(std::random_device{}()));
};

TEST_F(ImportFileWin, OthersMayReadWhileWritersAreKeptOut) {
    const fs::path path = folder / L"Projekt Gr\u00fc\u00dfe.xml";
    std::ofstream(path, std::ios::binary) << "<project/>";
    {
        ImportFile file(Utf8(path));
        EXPECT_EQ(file.Size(), 10u);

        HANDLE reader = OpenAsAnotherProgram(path, GENERIC_READ);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
        char peek[16] = {};
        DWORD count = 0;
        EXPECT_TRUE(ReadFile(reader, peek, sizeof peek, &count, nullptr));
        EXPECT_EQ(std::string(peek, count), "<project/>");
        CloseHandle(reader);

        EXPECT_EQ(OpenAsAnotherProgram(path, GENERIC_WRITE), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

        char content[16] = {};
        EXPECT_EQ(file.Read(content, sizeof content), 10u);
        EXPECT_EQ(std::string(content, 10), "<project/>");
        EXPECT_EQ(file.Read(content, sizeof content), 0u);
    }
    HANDLE writer = OpenAsAnotherProgram(path, GENERIC_WRITE);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "still locked after the upload";
    CloseHandle(writer);
}

TEST_F(ImportFileWin, MissingFileOrFolderIsEFOpenErrorNamingTheFullPath) {
    fs::create_directories(folder / "Export");
    for (const fs::path& path : {folder / "missing.xml", folder / "Export"}) {
        try {
            ImportFile file(Utf8(path));
            ADD_FAILURE() << "opened " << path;
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.kind(), Projectapi::FailureKind::EFOpenError);
            EXPECT_EQ(error.message(), "Unable to open file \"" + Utf8(path) + "\"");
        }
    }
}

// Both open, and reading them would wait for input: only a file on a disk is imported.
TEST_F(ImportFileWin, DeviceOrPipeIsEFOpenError) {
    const fs::path pipeName = L"\\\\.\\pipe\\taskvale-import-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    for (const std::string& path : {std::string("NUL"), std::string("\\\\.\\NUL"), Utf8(pipeName)}) {
        try {
            ImportFile file(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.kind(), Projectapi::FailureKind::EFOpenError) << path;
            EXPECT_EQ(error.message().rfind("Unable to open file \"", 0), 0u) << error.message();
        }
    }
    CloseHandle(pipe);
}

TEST_F(ImportFileWin, NameIsCutAtEachWindowsSeparator) {
    fs::create_directories(folder / "Export");
    std::ofstream(folder / "Export" / "Projekt.velta", std::ios::binary) << "<project/>";
    for (const std::string& path :
         {Utf8(folder) + "\\Export\\Projekt.velta", Utf8(folder) + "/Export/Projekt.velta"}) {
        ImportFile file(path);
        EXPECT_EQ(file.Name(), "Projekt.velta") << path;
        EXPECT_FALSE(file.ChangedSinceOpened()) << path;
    }
}

} // namespace
