#include "ShellFixture.h"

#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "platform/Timer.h"
#include "service/Projectapi.h"
#include "support/TlsTestServer.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include <sys/stat.h>

namespace {

std::string HttpAnswer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Start-up with the option "tevraxml", the key coming from settings.ini.
class ImportRun : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);
        server.RespondWith([this](const std::string&) { return companiesAnswer; });
        importFile = (home / "Export" / "Projekt.velta").string();
        WriteFile(importFile, "<projekt/>");
    }
    void KeyInIni(const std::string& key) {
        WriteFile(std::filesystem::path(executablePath).parent_path() / "settings.ini",
                  "[Anwender]\nAPI=" + key);
    }

    TlsTestServer server;
    std::string importFile;
    std::string companiesAnswer =
        HttpAnswer(R"({"data":[{"id":12,"name":"Brevant GmbH"},{"id":13,"name":"Zwei"}]})");
};

struct RunCase {
    const char* name;
    std::string key;
    std::function<std::vector<std::string>(const std::string& importFile)> arguments;
    bool imports;
    std::vector<std::string> messages;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class ImportRunCases : public ImportRun, public testing::WithParamInterface<RunCase> {};

TEST_P(ImportRunCases, ShowsTheDialogOnlyForAFileAndAUsableKey) {
    const RunCase& c = GetParam();
    KeyInIni(c.key);
    arguments = c.arguments(importFile);
    auto program = Start();

    ASSERT_TRUE(program->FormXMLUpload()) << "the dialog is created in every import run";
    EXPECT_EQ(program->FormXMLUpload()->isVisible(), c.imports);
    EXPECT_EQ(program->Poll().Timer1->Enabled(), !c.imports) << "no polling during an import";
    EXPECT_EQ(desktop.messages, c.messages);
    EXPECT_FALSE(program->LoadForm()->isVisible());
    if (c.imports) {
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].rfind("GET /api/v1/company?api_token=" + c.key + " ", 0), 0u);
        EXPECT_EQ(program->FormXMLUpload()->GetApiKey(), c.key);
        EXPECT_EQ(program->FormXMLUpload()->windowTitle().toStdString(),
                  "VELTA Uploader " TASKVALE_VERSION_TEXT);
        EXPECT_TRUE(program->FormXMLUpload()->ButtonOK->isEnabled());
    } else {
        EXPECT_TRUE(server.Requests().empty());
    }
    EXPECT_TRUE(desktop.errorReports.empty());

    // Whatever the run did, ending it before an upload tells the exporting program that its
    // file was not imported.
    program->Tray().MenuItemBeenden->trigger();
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_EQ(desktop.exitStatus, 2);
}

const auto kShortForm = [](const std::string& file) { return std::vector<std::string>{"-tevraxml", file}; };

INSTANTIATE_TEST_SUITE_P(
    , ImportRunCases,
    testing::Values(
        RunCase{"KeyOf6Characters", "abcdef", kShortForm, true, {}},
        RunCase{"LongForm",
                "abcdef",
                [](const std::string& file) { return std::vector<std::string>{"--tevraxml=" + file}; },
                true,
                {}},
        RunCase{"KeyOf5Characters",
                "abcde",
                kShortForm,
                false,
                {"Bitte den API Key für den Zugriff konfigurieren"}},
        RunCase{"MissingFile",
                "abcdef",
                [](const std::string& file) { return kShortForm(file + ".fehlt"); },
                false,
                {}},
        RunCase{"FolderInsteadOfAFile",
                "abcdef",
                [](const std::string& file) {
                    return kShortForm(std::filesystem::path(file).parent_path().string());
                },
                false,
                {}},
        RunCase{"Fifo",
                "abcdef",
                [](const std::string& file) {
                    const std::string fifo = file + ".fifo";
                    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                    return kShortForm(fifo);
                },
                false,
                {}},
        RunCase{"Device", "abcdef", [](const std::string&) { return kShortForm("/dev/zero"); }, false, {}},
        RunCase{"NoFileNamed",
                "abcdef",
                [](const std::string&) { return std::vector<std::string>{"-tevraxml"}; },
                false,
                {}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(ImportRun, CompanyAnswerThatIsNotJsonIsReportedAndStartupGoesOn) {
    companiesAnswer = HttpAnswer("<html>Wartung</html>");
    KeyInIni("abcdef");
    arguments = {"-tevraxml", importFile};
    auto program = Start();

    EXPECT_EQ(desktop.errorReports.size(), 1u);
    EXPECT_EQ(LoadingText(*program->LoadForm()), "Lade Anwendung");
    EXPECT_TRUE(program->NotifyList()) << "start-up reached its end";
    EXPECT_TRUE(program->FormXMLUpload()->LabelLoading->isVisible())
        << "the query stopped where the error came";
    EXPECT_EQ(desktop.terminations, 0);
}

} // namespace
