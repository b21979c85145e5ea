// Policies and presets: what the IT department fixes shows disabled and survives a save, what
// it presets stands until the user saves, and a value the page could not show is ignored with
// a line in the log. The files are the system's configuration folder's, read by the real
// platform reader ($XDG_CONFIG_DIRS pointed at the test's home).
#include "ShellFixture.h"

#include "platform/ManagedSettingsSource.h"
#include "settings/SettingsTable.h"
#include "shell/DiagnosticsLogFile.h"
#include "shell/SettingsPolicy.h"
#include "support/TlsTestServer.h"

#include <QAction>
#include <QXmlStreamReader>
#include <map>
#include <set>

namespace {

constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kItSet = "IT-Abteilung";

class AdministeredSettingsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setenv("XDG_CONFIG_DIRS", (home / "etc-xdg").c_str(), 1);
        managed = platform::OpenManagedSettings();
    }
    void TearDown() override { unsetenv("XDG_CONFIG_DIRS"); }

    void WritePolicies(const std::string& json) { WriteFile(home / "etc-xdg/Brevant/Taskvale.json", json); }
    void WritePresets(const std::string& json) {
        WriteFile(home / "etc-xdg/Brevant/Taskvale-presets.json", json);
    }

    std::unique_ptr<TrayProgram> StartAdministered() {
        ShellServices services = Services();
        services.managedSettings = managed.get();
        services.log = &log;
        return Start(std::move(services));
    }

    std::string LogText() const {
        std::string text;
        for (const auto& file : log.Files())
            text += ReadFile(file);
        return text;
    }

    static bool FixedByIt(QWidget* control) {
        return !control->isEnabled() && control->toolTip().contains(kItSet);
    }

    std::unique_ptr<platform::ManagedSettingsSource> managed;
    DiagnosticsLogFile log{home / "state"};
};

TEST_F(AdministeredSettingsTest, PolicyValuesShowDisabledAndASaveKeepsTheUsersOwn) {
    StoreProtectedKey(kKey);
    {
        auto key = SettingsKey();
        key->WriteInteger("Tray_Interval", 5);
        key->WriteInteger("CheckSingle", 0);
    }
    WritePolicies(R"({"Tray_Interval": 30, "CheckSingle": 1, "Tray_ShowEvery": true, "Autostart": false,
                       "Tray_OnlyNew": true})");
    auto program = StartAdministered();

    EXPECT_EQ(Slider(*program)->value(), 30);
    EXPECT_TRUE(FixedByIt(Slider(*program)));
    EXPECT_TRUE(Box(*program, "CheckBox1")->isChecked());
    EXPECT_TRUE(FixedByIt(Box(*program, "CheckBox1")));
    EXPECT_TRUE(Box(*program, "ChkNurNeue")->isChecked());
    EXPECT_TRUE(FixedByIt(Box(*program, "ChkNurNeue")));
    EXPECT_TRUE(program->Poll().Announcer().OnlyNew);
    EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), 1);
    EXPECT_TRUE(FixedByIt(Combo(*program, "CheckSingle")));
    EXPECT_FALSE(Box(*program, "CheckBox2")->isChecked());
    EXPECT_TRUE(FixedByIt(Box(*program, "CheckBox2")));
    // What the policy leaves alone stays the user's.
    EXPECT_TRUE(Box(*program, "ChkNachrichten")->isEnabled());
    EXPECT_TRUE(Combo(*program, "CheckDouble")->isEnabled());
    EXPECT_EQ(program->Poll().IntervalMinutes, 30);

    program->FormTrayIcon().show();
    Find<QPushButton>(program->FormTrayIcon(), "ButtonOK")->click();
    ASSERT_TRUE(desktop.errorReports.empty());
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 5);
    EXPECT_EQ(store->ReadInteger("CheckSingle"), 0);
    EXPECT_FALSE(store->ValueExists("Tray_ShowEvery"));
    EXPECT_FALSE(store->ValueExists("Tray_OnlyNew"));
    EXPECT_TRUE(store->ValueExists("CheckDouble"));
    EXPECT_FALSE(autostart->Exists());
    EXPECT_EQ(program->Poll().IntervalMinutes, 30);
}

TEST_F(AdministeredSettingsTest, PresetsAreTheDefaultsUntilTheUserSavesTheirOwn) {
    WritePresets(
        R"({"Tray_Interval": 20, "Tray_OpenEveryUpdate": true, "Autostart": false, "CheckDouble": 0,
            "Tray_OnlyNew": true})");
    WriteFile(home / "Programme/settings.ini", std::string("[Anwender]\nAPI=") + kKey + "\n");
    {
        auto program = StartAdministered();
        EXPECT_EQ(Slider(*program)->value(), 20);
        EXPECT_TRUE(Slider(*program)->isEnabled());
        EXPECT_TRUE(Box(*program, "ChkNachrichten")->isChecked());
        EXPECT_FALSE(Box(*program, "CheckBox2")->isChecked());
        EXPECT_EQ(Combo(*program, "CheckDouble")->currentIndex(), 0);
        EXPECT_TRUE(Box(*program, "ChkNurNeue")->isChecked());
        EXPECT_TRUE(program->Poll().Announcer().OnlyNew);
        Slider(*program)->setValue(7);
        Box(*program, "ChkNachrichten")->setChecked(false);
        Box(*program, "ChkNurNeue")->setChecked(false);
        Find<QPushButton>(program->FormTrayIcon(), "ButtonOK")->click();
        ASSERT_TRUE(desktop.errorReports.empty());
    }
    auto program = StartAdministered();
    EXPECT_EQ(Slider(*program)->value(), 7);
    EXPECT_FALSE(Box(*program, "ChkNachrichten")->isChecked());
    EXPECT_FALSE(Box(*program, "ChkNurNeue")->isChecked());
    EXPECT_FALSE(program->Poll().Announcer().OnlyNew);
    EXPECT_EQ(program->Poll().IntervalMinutes, 7);
}

// A line of the log for each, the value left out, the user's own (or the default) applies.
TEST_F(AdministeredSettingsTest, AValueOfTheWrongTypeOrOutOfRangeIsIgnoredWithALogLine) {
    const struct {
        const char* json;
        const char* logged;
    } cases[] = {
        {R"({"Tray_Interval": "15"})", "policy Tray_Interval ignored: a JSON string, not a number"},
        {R"({"Tray_Interval": 0})", "policy Tray_Interval ignored: 0 is outside 1 to 60"},
        {R"({"Tray_Interval": 61})", "policy Tray_Interval ignored: 61 is outside 1 to 60"},
        {R"({"Tray_Interval": 1.5})", "policy Tray_Interval ignored: a JSON number with a fraction"},
        {R"({"Tray_Interval": [15]})", "policy Tray_Interval ignored: a JSON array"},
        {R"({"Tray_Interval": 18446744073709551615})", "policy Tray_Interval ignored: a JSON number beyond"},
        {R"({"Tray_ShowEvery": 2})", "policy Tray_ShowEvery ignored: 2 is outside 0 to 1"},
        {R"({"Tray_OnlyNew": "ja"})", "policy Tray_OnlyNew ignored: a JSON string, not a number"},
        {R"({"CheckDouble": 5})", "policy CheckDouble ignored: 5 is outside -1 to 1"},
        {R"({"Autostart": "ja"})", "policy Autostart ignored: a JSON string, not a number"},
        {R"({"ProxyAddress": "socks5://proxy.corp:1080"})",
         "policy ProxyAddress ignored: not an http:// proxy"},
        {R"({"ProxyAddress": 3128})", "policy ProxyAddress ignored: a JSON number, not a text"},
        {R"({"ProxyAddress": "http://eva:Geheim-Pr0xy@proxy.corp:3128"})",
         "policy ProxyAddress ignored: it carries a user name or password"},
        {R"({"ServiceURL": "http://harbolt.corp.example"})",
         "policy ServiceURL ignored: not the service's address (https://host or https://host:port): not an "
         "https:// address"},
        {R"({"ServiceURL": "https://eva:Geheim-Pr0xy@harbolt.corp.example"})",
         "policy ServiceURL ignored: not the service's address (https://host or https://host:port): it "
         "carries "
         "a user name or password"},
        {R"({"ServiceURL": "https://harbolt.corp.example/"})",
         "policy ServiceURL ignored: not the service's address (https://host or https://host:port): it has a "
         "path"},
        {R"({"ServiceURL": "https://harbolt.corp.example?tenant=7"})", "it has a query"},
        {R"({"ServiceURL": "https://harbolt.corp.example#top"})", "it has a fragment"},
        {R"({"ServiceURL": "https://harbolt.corp.example:99999"})", "its port is not a number"},
        {R"({"ServiceURL": 443})", "policy ServiceURL ignored: a JSON number, not a text"},
        {R"({"API-Key": "0123456789abcdefXYZ"})", "policy API-Key ignored: the API key is the user's own"},
        {R"({"Tray_Intervall": 15})", "policy Tray_Intervall ignored: not a setting of the program"},
        {R"(["Tray_Interval", 15])", "Taskvale.json: not a JSON object; ignored"},
        {R"({"Tray_Interval": 15)", "Taskvale.json: not a JSON object; ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        WritePolicies(c.json);
        const std::string before = LogText();
        const AdministeredSettings read = ReadAdministeredSettings(*managed, executablePath, &log);
        const std::string logged = LogText().substr(before.size());
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_FALSE(read.fixed.interval || read.fixed.showEvery || read.fixed.onlyNew ||
                     read.fixed.checkDouble || read.fixed.autostart || read.fixed.proxyAddress ||
                     read.fixed.serviceAddress);
        EXPECT_EQ(logged.find("Geheim-Pr0xy"), std::string::npos);
        EXPECT_EQ(logged.find("0123456789abcdefXYZ"), std::string::npos);
    }

    // At start, such a value leaves the user's own in force on the page and in the poll.
    StoreProtectedKey(kKey);
    SettingsKey()->WriteInteger("Tray_Interval", 5);
    WritePolicies(R"({"Tray_Interval": 600, "CheckSingle": "1"})");
    auto program = StartAdministered();
    EXPECT_EQ(Slider(*program)->value(), 5);
    EXPECT_TRUE(Slider(*program)->isEnabled());
    EXPECT_TRUE(Combo(*program, "CheckSingle")->isEnabled());
    EXPECT_EQ(program->Poll().IntervalMinutes, 5);
    EXPECT_TRUE(desktop.errorReports.empty());
}

TEST_F(AdministeredSettingsTest, APolicyBeatsAPresetAndTheUsersValue) {
    StoreProtectedKey(kKey);
    SettingsKey()->WriteInteger("Tray_Interval", 5);
    WritePresets(R"({"Tray_Interval": 20, "ProxyAddress": "http://preset.proxy:8080"})");
    WritePolicies(R"({"Tray_Interval": 45, "ProxyAddress": "http://policy.proxy:3128"})");
    auto program = StartAdministered();
    EXPECT_EQ(Slider(*program)->value(), 45);
    EXPECT_EQ(program->Session().Proxy().fixed, "http://policy.proxy:3128");
    EXPECT_EQ(program->Session().Proxy().preset, "http://preset.proxy:8080");
}

// A company's own instance of the service: the policy's address, else the variable for
// development, else the preset's; each request, the browser and the diagnostics go there, and the
// summary says where the address came from. A preset that breaks the rules is ignored.
TEST_F(AdministeredSettingsTest, TheServiceAddressComesFromAPolicyThenTheEnvironmentThenAPreset) {
    TlsTestServer service;
    service.RespondWith([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                           "{\"data\":[]}");
    });
    const std::string there = service.BaseAddress();
    const std::string nowhere = "https://127.0.0.1:1";
    StoreProtectedKey(kKey);
    const struct {
        const char* name;
        std::optional<std::string> policy, preset;
        const char* environment;
        std::string summary;
    } cases[] = {
        {"a policy", there, nowhere, "https://127.0.0.1:1",
         "service: " + there + " (from the IT department's policy)"},
        {"the variable before a preset", std::nullopt, nowhere, there.c_str(),
         "service: " + there + " (from the environment variable TASKVALE_SERVICE_URL)"},
        {"a preset", std::nullopt, there, nullptr,
         "service: " + there + " (from the IT department's preset)"},
        {"a policy that breaks the rules, and a preset", there + "/harbolt", there, nullptr,
         "service: " + there + " (from the IT department's preset)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePolicies(c.policy ? R"({"ServiceURL": ")" + *c.policy + "\"}" : "{}");
        WritePresets(c.preset ? R"({"ServiceURL": ")" + *c.preset + "\"}" : "{}");
        if (c.environment)
            setenv("TASKVALE_SERVICE_URL", c.environment, 1);
        else
            unsetenv("TASKVALE_SERVICE_URL");
        const std::size_t requests = service.Requests().size();
        auto program = StartAdministered();
        EXPECT_EQ(program->Session().BaseAddress(), there);
        program->Poll().Timer1Timer();
        EXPECT_EQ(service.Requests().size(), requests + 1) << "the poll went there";
        program->Tray().MenuItem5->trigger();
        EXPECT_EQ(desktop.openedUrls.back(), there);

        desktop.saveFileName = (home / (std::string(c.name) + ".tar")).string();
        program->Tray().MenuItemDiagnose->trigger();
        const std::string archive = ReadFile(desktop.saveFileName);
        EXPECT_NE(archive.find(c.summary + "\n"), std::string::npos) << archive.substr(512, 200);
        EXPECT_EQ(archive.find("fixed by policy: service address") != std::string::npos,
                  c.summary.find("policy") != std::string::npos);
    }
    EXPECT_NE(LogText().find("policy ServiceURL ignored: not the service's address (https://host or "
                             "https://host:port): it has a path"),
              std::string::npos);
    unsetenv("TASKVALE_SERVICE_URL");
}

// What the Group Policy editor offers for one value: a number (in a range, or one of a list), a
// check box's 1 or 0, or a text.
struct OfferedPolicy {
    std::string kind;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::set<std::int64_t> entries;
};

// The template's policies by value name. A list's entries are REG_DWORDs, read as the store reads
// them: 4294967295 is -1.
std::map<std::string, OfferedPolicy> OfferedPolicies(const QString& admx, std::set<std::string>& strings,
                                                     std::set<std::string>& presentations) {
    std::map<std::string, OfferedPolicy> offered;
    std::string list;
    QXmlStreamReader reader(admx);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == u"enum")
            list.clear();
        if (!reader.isStartElement())
            continue;
        const auto attributes = reader.attributes();
        const std::string valueName = attributes.value("valueName").toString().toStdString();
        if (reader.name() == u"policy") {
            EXPECT_EQ(attributes.value("key"), u"Software\\Policies\\Brevant\\Taskvale");
            if (!valueName.empty())
                offered[valueName].kind = "flag";
        } else if (reader.name() == u"decimal" && !valueName.empty()) {
            offered[valueName] = {"number",
                                  attributes.value("minValue").toLongLong(),
                                  attributes.value("maxValue").toLongLong(),
                                  {}};
        } else if (reader.name() == u"enum") {
            list = valueName;
            offered[list].kind = "list";
        } else if (reader.name() == u"decimal" && !list.empty()) {
            offered[list].entries.insert(static_cast<std::int32_t>(attributes.value("value").toUInt()));
        } else if (reader.name() == u"text") {
            offered[valueName].kind = "text";
        }
        for (const auto& attribute : attributes) {
            const QString value = attribute.value().toString();
            if (value.startsWith("$(string."))
                strings.insert(value.mid(9).chopped(1).toStdString());
            if (value.startsWith("$(presentation."))
                presentations.insert(value.mid(15).chopped(1).toStdString());
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return offered;
}

// Every policy that the Group Policy editor offers is a setting that the program reads, of its
// type and range, and every setting that a policy may set is offered; the German and English
// texts name every string and dialog that the template refers to, and the version they name is
// the program's.
TEST(PolicyTemplates, OfferExactlyTheSettingsTheProgramReads) {
    const std::filesystem::path folder = TASKVALE_POLICIES_DIR;
    std::set<std::string> strings, presentations;
    const std::map<std::string, OfferedPolicy> offered = OfferedPolicies(
        QString::fromStdString(ReadFile(folder / "TaskvaleZaza.admx")), strings, presentations);

    std::set<std::string> administered;
    for (const settings::SettingRow& row : settings::SettingRows()) {
        if (row.administered != settings::Administered::ByPolicyOrPreset)
            continue;
        SCOPED_TRACE(row.name);
        administered.insert(row.name);
        const auto found = offered.find(row.name);
        ASSERT_NE(found, offered.end());
        const OfferedPolicy& policy = found->second;
        std::visit(
            settings::Overloaded{[&](const settings::NumberSetting& type) {
                                     if (policy.kind == "list") {
                                         std::set<std::int64_t> all;
                                         for (std::int64_t entry = type.min; entry <= type.max; ++entry)
                                             all.insert(entry);
                                         EXPECT_EQ(policy.entries, all);
                                         return;
                                     }
                                     EXPECT_EQ(policy.kind, "number");
                                     EXPECT_EQ(policy.min, type.min);
                                     EXPECT_EQ(policy.max, type.max);
                                 },
                                 [&](const settings::FlagSetting&) { EXPECT_EQ(policy.kind, "flag"); },
                                 [&](const settings::TextSetting&) { EXPECT_EQ(policy.kind, "text"); }},
            row.type);
    }
    std::set<std::string> offeredNames;
    for (const auto& [name, policy] : offered)
        offeredNames.insert(name);
    EXPECT_EQ(offeredNames, administered);
    EXPECT_EQ(offered.count("API-Key"), 0u);

    for (const char* language : {"de-DE", "en-US"}) {
        SCOPED_TRACE(language);
        const std::string adml = ReadFile(folder / language / "TaskvaleZaza.adml");
        for (const auto& id : strings)
            EXPECT_NE(adml.find("<string id=\"" + id + "\">"), std::string::npos) << id;
        for (const auto& id : presentations)
            EXPECT_NE(adml.find("<presentation id=\"" + id + "\">"), std::string::npos) << id;
        EXPECT_NE(adml.find("Taskvale-Zaza " TASKVALE_VERSION_TEXT " "), std::string::npos);
        EXPECT_EQ(adml.find("@"), std::string::npos) << "every placeholder is filled";
    }
}

// The MSI package presets exactly the settings that a preset may set, under their names.
TEST(MsiPackage, PresetsExactlyTheSettingsTheProgramReads) {
    const QString wxs = QString::fromStdString(
        ReadFile(std::filesystem::path(TASKVALE_SOURCE_DIR) / "packaging/windows/taskvale-zaza.wxs"));
    std::set<std::string> preset, administered;
    QXmlStreamReader reader(wxs);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"RegistryValue" &&
            reader.attributes().value("Key") == u"Software\\Brevant\\Taskvale")
            preset.insert(reader.attributes().value("Name").toString().toStdString());
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    for (const settings::SettingRow& row : settings::SettingRows())
        if (row.administered == settings::Administered::ByPolicyOrPreset)
            administered.insert(row.name);
    EXPECT_EQ(preset, administered);
}

} // namespace
