#include "shell/uTrayIcon.h"

#include "platform/DataProtection.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/Autostart.h"
#include "platform/Utf8Path.h"
#include "platform/Timer.h"
#include "platform/WebAddress.h"
#include "service/Projectapi.h"
#include "shell/ExecutableRelocation.h"
#include "shell/NotificationsAnswer.h"
#include "shell/TrayClick.h"
#include "ui_uTrayIcon.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <filesystem>
#include <limits>
#include <utility>

using platform::StoreAccess;
using platform::ValueType;

// The icon is compiled into the application library; a static library needs its
// resources registered by hand, outside any namespace.
static void LoadCompiledResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)loaded;
}

namespace {

constexpr const char* kVersion = "2.0.5";
constexpr const char* kTitle = "Taskvale-Zaza";
constexpr int kTimer1LaidOutMs = 10000;
constexpr int kTimer1AfterStoredIntervalMs = 30000;
constexpr int kMillisecondsPerMinute = 60000;
constexpr std::size_t kShortestUsableStoredKey = 11;
constexpr std::size_t kShortestImportKey = 6;
constexpr int kLeftoverDelayMs = 20000;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string IntervalCaption(int minutes) {
    return std::to_string(minutes) + " Minuten";
}

// A key that cannot be opened for writing ends the save as a refused write does: nothing
// after it may act as if the settings, the API key above all, were stored.
void OpenForWriting(platform::SettingsStore& registry, const char* key) {
    if (registry.OpenKey(key, true))
        return;
    const std::string reason = registry.LastFailure();
    throw platform::StoreError("Failed to open key \"" + std::string(key) + "\"" +
                               (reason.empty() ? std::string() : " (" + reason + ")"));
}

// The click-action boxes are editable. Text that is none of their items chooses no item,
// so that a click runs no action and a save stores -1; an item's exact text chooses it.
void ChooseItemByTypedText(QComboBox* box) {
    QObject::connect(box, &QComboBox::editTextChanged, box, [box](const QString& text) {
        const int item = box->findText(text);
        if (item == box->currentIndex())
            return;
        QLineEdit* edit = box->lineEdit();
        const int cursor = edit->cursorPosition();
        box->setCurrentIndex(item);
        // Choosing no item empties the field; what was typed stays.
        if (item < 0) {
            edit->setText(text);
            edit->setCursorPosition(cursor);
        }
    });
}

bool NamesExistingFile(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(platform::Utf8Path(path), ignored);
}

} // namespace

TFormTrayIcon::TFormTrayIcon(ShellServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TFormTrayIcon>()), services_(std::move(services)),
      desktop_(*services_.desktop) {
    LoadCompiledResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));

    Timer1 = new platform::Timer(this, kTimer1LaidOutMs, true);
    TimerDelete = new platform::Timer(this, kLeftoverDelayMs, false);
    TimerDelete->OnTimer = [this] { TimerDeleteTimer(); };
    TimerSnglClick = new platform::Timer(this, 500, false);
    TimerDoppelClick = new platform::Timer(this, 500, false);

    BuildMenus();

    TrayIconHarbolt = new QSystemTrayIcon(QIcon(":/icons/taskvale-zaza.png"), this);
    TrayIconHarbolt->setToolTip(kTitle);
    TrayIconHarbolt->setContextMenu(IconPopupMenu);
    TrayIconHarbolt->show();

    Projectapi::SetMessageBox([&desktop = desktop_](const std::string& text) { desktop.ShowMessage(text); });
    WireNotifications();

    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] { Menu1ItemHideClick(); });
    connect(ui->TInterval, &QSlider::valueChanged, this, [this] { TIntervalChange(); });
    ChooseItemByTypedText(ui->CheckSingle);
    ChooseItemByTypedText(ui->CheckDouble);

    FormCreate();
}

TFormTrayIcon::~TFormTrayIcon() {
    // The list window leaves the Qt parent once it has a taskbar button of its own.
    delete NotifyList.data();
    // The error reports must not reach a desktop that goes with this window.
    Projectapi::SetMessageBox([](const std::string&) {});
}

void TFormTrayIcon::BuildMenus() {
    IconPopupMenu = new QMenu(this);
    IconPopupMenu->setObjectName("IconPopupMenu");
    MenuItem5 = IconPopupMenu->addAction("Taskvale-Zaza öffnen");
    MenuItem5->setObjectName("MenuItem5");
    MenuItemEinstellungen = IconPopupMenu->addAction("Einstellungen");
    MenuItemEinstellungen->setObjectName("MenuItemEinstellungen");
    MenuItem2 = IconPopupMenu->addMenu("Befehle");
    MenuItem2->setObjectName("MenuItem2");
    MenuItem3 = MenuItem2->addAction("Jetzt Prüfen");
    MenuItem3->setObjectName("MenuItem3");
    MenuItem1 = MenuItem2->addAction("Nachrichten Anzeigen");
    MenuItem1->setObjectName("MenuItem1");
    MenuItemBeenden = IconPopupMenu->addAction("Beenden");
    MenuItemBeenden->setObjectName("MenuItemBeenden");
    MenuItemBeenden->setToolTip("Tray-Icon schließen");
    MenuItemBeenden->setStatusTip("Tray-Icon schließen");

    // The settings page's own context menu is the tray icon's menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { IconPopupMenu->popup(mapToGlobal(at)); });

    MenuItem4 = menuBar()->addMenu("&Datei"); // Alt+D
    MenuItem4->setObjectName("MenuItem4");
    Menu1ItemBeenden = MenuItem4->addAction("Beenden");
    Menu1ItemBeenden->setObjectName("Menu1ItemBeenden");
    Menu1ItemBeenden->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    Menu1ItemBeenden->setShortcutContext(Qt::WindowShortcut);
    addAction(Menu1ItemBeenden);
    Menu1ItemHide = menuBar()->addAction("Hide");
    Menu1ItemHide->setObjectName("Menu1ItemHide");

    connect(MenuItemEinstellungen, &QAction::triggered, this, [this] { OpenMenu(); });
    connect(MenuItemBeenden, &QAction::triggered, this, [this] { MenuItemBeendenClick(); });
    connect(Menu1ItemBeenden, &QAction::triggered, this, [this] { MenuItemBeendenClick(); });
    connect(Menu1ItemHide, &QAction::triggered, this, [this] { Menu1ItemHideClick(); });
}

void TFormTrayIcon::Guarded(const std::function<void()>& work) {
    // Once "Beenden" has come during start-up, nothing more of it runs.
    if (quitAfterStartUp_)
        return;
    platform::RunReportingErrors(desktop_, work);
}

// Each step lets the message loop run; start-up goes on after it unless "Beenden" came.
bool TFormTrayIcon::Step() {
    if (quitAfterStartUp_)
        return false;
    LoadForm->StepProgress();
    return !quitAfterStartUp_;
}

bool TFormTrayIcon::StepWithText(const std::string& text) {
    if (quitAfterStartUp_)
        return false;
    LoadForm->SetZazaText(text);
    return Step();
}

bool TFormTrayIcon::HeldBackByStartUp(std::function<void()> command) {
    if (!startingUp_)
        return false;
    afterStartUp_.push_back(std::move(command));
    return true;
}

void TFormTrayIcon::FormCreate() {
    startingUp_ = true;
    StartUp();
    startingUp_ = false;
    if (quitAfterStartUp_) {
        close();
        return;
    }
    // What waited runs once the message loop has taken over, after the window's first show.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const auto& command : std::exchange(afterStartUp_, {}))
                command();
        },
        Qt::QueuedConnection);
}

void TFormTrayIcon::StartUp() {
    AppVersion = kVersion;
    LoadForm = new TFormLoad(this, desktop_);
    LoadForm->setWindowTitle(Q(kTitle + AppVersion));
    if (!Step())
        return;
    HideOnFirstShow = true;
    setWindowTitle(windowTitle() + " " + Q(AppVersion));
    KeyFromFileName = false;
    if (!StepWithText("Open Registry"))
        return;

    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Read);
    if (registry->OpenKey(kSettingsKey, true)) {
        bool storedKeyFound = false;
        Guarded([&] { storedKeyFound = ReadStoredApiKey(*registry); });
        ShowNotices(*services_.protection);
        if (storedKeyFound) {
            setVisible(false);
        } else {
            LoadForm->setVisible(true);
            if (!Step())
                return;
            if (!TakeApiKeyFromFileName())
                LoadApiKeyFromSettingsIni();
            // The settings page asks for the key, or shows the key that was found.
            setVisible(true);
            raise();
            activateWindow();
        }
        if (!StepWithText("API KEY done"))
            return;
        LoadStoredSettings(*registry);
        registry->CloseKey();
    }
    if (!StepWithText("First Registry Done"))
        return;

    Guarded([&] { CheckAutostart(*registry); });
    registry->CloseKey();
    registry.reset();
    if (!StepWithText("Close Registry"))
        return;

    if (services_.commandLine.HasOption("i") && !ArmLeftoverCleanUp())
        return;
    if (services_.commandLine.HasOption("tevraxml"))
        Guarded([this] { ImportRun(); });

    if (!StepWithText("Lade Anwendung"))
        return;
    NotifyList = new TFNotyList(this, desktop_, [this] { Timer1Timer(); });
    LoadForm->setVisible(false);
}

bool TFormTrayIcon::ReadStoredApiKey(platform::SettingsStore& registry) {
    const std::string name = "API-Key";
    if (!registry.ValueExists(name))
        return false;
    std::string key;
    if (registry.GetValueType(name) == ValueType::String) {
        key = registry.ReadString(name);
    } else {
        std::optional<std::string> plain = services_.protection->Unprotect(registry.ReadBinary(name));
        if (!plain)
            return false;
        key = std::move(*plain);
    }
    if (key.size() < kShortestUsableStoredKey)
        return false;
    ApiKey = key;
    ui->EAPI_Key->setText(Q(key));
    return true;
}

// An installer may write the key into the executable's file name; a save then moves the
// program to a name without it.
bool TFormTrayIcon::TakeApiKeyFromFileName() {
    const std::string key = Projectapi::ApiKeyFromFileName(services_.executablePath);
    if (key == "none")
        return false;
    ApiKey = key;
    ui->EAPI_Key->setText(Q(key));
    KeyFromFileName = true;
    return true;
}

void TFormTrayIcon::LoadApiKeyFromSettingsIni() {
    const std::string iniPath =
        platform::Utf8Text(platform::Utf8Path(services_.executablePath).parent_path() / "settings.ini");
    if (!NamesExistingFile(iniPath))
        return;
    const platform::IniFile ini(iniPath);
    if (!ini.ValueExists("Anwender", "API"))
        return;
    ApiKey = ini.ReadString("Anwender", "API", "");
    ui->EAPI_Key->setText(Q(ApiKey));
}

void TFormTrayIcon::LoadStoredSettings(platform::SettingsStore& registry) {
    Guarded([&] {
        if (!registry.ValueExists("Tray_Interval"))
            return;
        IntervalMinutes = registry.ReadInteger("Tray_Interval");
        ui->TInterval->setValue(
            std::clamp<std::int32_t>(IntervalMinutes, ui->TInterval->minimum(), ui->TInterval->maximum()));
        Timer1->SetInterval(kTimer1AfterStoredIntervalMs);
        ui->LaInterval->setText(Q(IntervalCaption(ui->TInterval->value())));
    });
    Guarded([&] {
        if (!registry.ValueExists("Tray_ShowEvery"))
            return;
        ShowEveryMessage = registry.ReadBool("Tray_ShowEvery");
        ui->CheckBox1->setChecked(ShowEveryMessage);
    });
    Guarded([&] {
        if (registry.ValueExists("Tray_OpenEveryUpdate"))
            ui->ChkNachrichten->setChecked(registry.ReadBool("Tray_OpenEveryUpdate"));
    });
    const auto loadEntry = [&](const char* name, QComboBox* box) {
        Guarded([&] {
            if (!registry.ValueExists(name))
                return;
            const std::int32_t entry = registry.ReadInteger(name);
            if (entry >= -1 && entry <= 1)
                box->setCurrentIndex(entry);
        });
    };
    loadEntry("CheckSingle", ui->CheckSingle);
    loadEntry("CheckDouble", ui->CheckDouble);
}

void TFormTrayIcon::CheckAutostart(platform::SettingsStore& registry) {
    if (registry.OpenKeyReadOnly(kAutostartKey) && registry.ValueExists(kAutostartValue) &&
        platform::AutostartNames(registry.ReadString(kAutostartValue), services_.executablePath))
        ui->CheckBox2->setChecked(true);
}

void TFormTrayIcon::FormShow() {
    if (HideOnFirstShow) {
        HideOnFirstShow = false;
        hide();
    }
}

void TFormTrayIcon::setVisible(bool visible) {
    // The first show of the window is undone, whichever comes first: in a start-up that
    // found its key that is the program's own show, so the window stays in the tray.
    if (visible && HideOnFirstShow) {
        FormShow();
        return;
    }
    if (visible && !isVisible()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    }
    QMainWindow::setVisible(visible);
}

void TFormTrayIcon::TIntervalChange() {
    const QString position = QString::number(ui->TInterval->value());
    ui->TInterval->setToolTip(position);
    ui->LaInterval->setText(position + " Minuten");
}

void TFormTrayIcon::Menu1ItemHideClick() {
    // Saving before start-up has loaded the stored settings would overwrite them.
    if (HeldBackByStartUp([this] { Menu1ItemHideClick(); }))
        return;
    Guarded([this] {
        setVisible(false);
        const std::string targetPath = KeyFromFileName
                                           ? Projectapi::FileNameWithoutApiKey(services_.executablePath)
                                           : services_.executablePath;
        ApiKey = ui->EAPI_Key->text().toStdString();
        IntervalMinutes = ui->TInterval->value();
        Timer1->SetInterval(IntervalMinutes * kMillisecondsPerMinute);
        ShowEveryMessage = ui->CheckBox1->isChecked();
        SaveSettings(targetPath);
        if (KeyFromFileName)
            Relocate(targetPath);
    });
}

// Every refused open or write ends the save with the error report; what was written before
// it stays.
void TFormTrayIcon::SaveSettings(const std::string& targetPath) {
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    OpenForWriting(*registry, kSettingsKey);
    const std::vector<std::uint8_t> protectedKey = services_.protection->Protect(ApiKey);
    ShowNotices(*services_.protection);
    registry->WriteBinary("API-Key", protectedKey);
    registry->WriteInteger("Tray_Interval", IntervalMinutes);
    registry->WriteBool("Tray_ShowEvery", ui->CheckBox1->isChecked());
    registry->WriteBool("Tray_OpenEveryUpdate", ui->ChkNachrichten->isChecked());
    registry->WriteInteger("CheckSingle", ui->CheckSingle->currentIndex());
    registry->WriteInteger("CheckDouble", ui->CheckDouble->currentIndex());
    registry->WriteString("executable", targetPath);
    WriteAutostart(*registry, targetPath);
    registry->CloseKey();
}

std::unique_ptr<platform::SettingsStore> TFormTrayIcon::OpenStore(platform::StoreAccess access) {
    std::unique_ptr<platform::SettingsStore> store = services_.openStore(access);
    ShowNotices(*store);
    return store;
}

void TFormTrayIcon::ShowNotices(platform::Notices& source) {
    for (const std::string& notice : source.TakeNotices())
        desktop_.ShowMessage(notice);
}

void TFormTrayIcon::WriteAutostart(platform::SettingsStore& registry, const std::string& targetPath) {
    registry.OpenKeyReadOnly(kAutostartKey);
    if (ui->CheckBox2->isChecked()) {
        OpenForWriting(registry, kAutostartKey);
        registry.WriteString(kAutostartValue, platform::AutostartCommand(targetPath));
    } else if (registry.ValueExists(kAutostartValue)) {
        try {
            if (registry.OpenKey(kAutostartKey, true))
                registry.DeleteValue(kAutostartValue);
        } catch (const std::exception&) {
            // A stale autostart entry that cannot be removed is not worth an error report.
        }
    }
}

// Runs only after a save that stored the key, since the copy deletes this executable,
// whose name carries the key, after its start-up (option "i"); this process ends. When the
// copy cannot be made or started, the program stays under its present name, and the
// stored paths are turned back to it so that nothing names a missing file; the next save
// tries again.
void TFormTrayIcon::Relocate(const std::string& targetPath) {
    if (relocation::MoveToKeyFreeName(services_.executablePath, targetPath, *services_.launcher)) {
        desktop_.Terminate();
        return;
    }
    desktop_.ShowMessage("Das Programm konnte nicht nach \"" + targetPath +
                         "\" verschoben werden. Es läuft unter seinem bisherigen Namen weiter.");
    std::unique_ptr<platform::SettingsStore> registry = OpenStore(StoreAccess::Write);
    OpenForWriting(*registry, kSettingsKey);
    registry->WriteString("executable", services_.executablePath);
    WriteAutostart(*registry, services_.executablePath);
    registry->CloseKey();
}

bool TFormTrayIcon::ArmLeftoverCleanUp() {
    TimerDelete->SetEnabled(true);
    if (!Step())
        return false;
    LoadForm->SetZazaText("Setup Running");
    return !quitAfterStartUp_;
}

void TFormTrayIcon::TimerDeleteTimer() {
    TimerDelete->SetEnabled(false);
    if (!services_.commandLine.HasOption("i"))
        return;
    const std::string path = services_.commandLine.GetOptionValue("i");
    relocation::DeleteLeftover(path.empty() ? services_.replacedExecutable : path);
}

void TFormTrayIcon::ImportRun() {
    LoadForm->setVisible(false);
    if (!FormXMLUpload)
        FormXMLUpload = std::make_unique<TFormXMLUpload>(desktop_);
    const std::string file = services_.commandLine.GetOptionValue("tevraxml");
    if (!NamesExistingFile(file))
        return;
    if (ApiKey.size() < kShortestImportKey) {
        desktop_.ShowMessage("Bitte den API Key für den Zugriff konfigurieren");
        return;
    }
    Timer1->SetEnabled(false);
    FormXMLUpload->show();
    FormXMLUpload->SetApiKey(ApiKey);
    FormXMLUpload->SetVersion(AppVersion);
    FormXMLUpload->SetXMLFilename(file);
    FormXMLUpload->QueryProjects();
}

void TFormTrayIcon::OpenMenu() {
    // The settings page comes once it shows the stored settings.
    if (HeldBackByStartUp([this] { OpenMenu(); }))
        return;
    setVisible(true);
    show();
    raise();
    activateWindow();
}

void TFormTrayIcon::MenuItemBeendenClick() {
    close();
    desktop_.Terminate();
}

void TFormTrayIcon::closeEvent(QCloseEvent* event) {
    if (startingUp_) {
        // Start-up still uses the loading window: it ends at its next step, and the window
        // closes once start-up has returned. An open message box ends now.
        quitAfterStartUp_ = true;
        afterStartUp_.clear();
        TrayIconHarbolt->hide();
        event->ignore();
        desktop_.Terminate();
        return;
    }
    // Owned windows go first, the last created first.
    delete NotifyList.data();
    delete LoadForm.data();
    TrayIconHarbolt->hide();
    event->accept();
    desktop_.Terminate();
}

// Notifications: the poll, its balloons, the list window, and the tray icon's clicks.

namespace {

constexpr std::size_t kShortestKeyForPolling = 6;
constexpr int kPauseBeforeEachMessageMs = 3000;

// A stored interval can be anything; minutes beyond what a timer can count clamp to the
// longest interval, a negative number to none.
int PollIntervalMs(std::int32_t minutes) {
    const std::int64_t milliseconds = std::int64_t{minutes} * kMillisecondsPerMinute;
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

} // namespace

void TFormTrayIcon::WireNotifications() {
    Timer1->OnTimer = [this] { Timer1Timer(); };
    TimerSnglClick->OnTimer = [this] { TimerSnglClickTimer(); };
    TimerDoppelClick->OnTimer = [this] { TimerDoppelClickTimer(); };
    connect(MenuItem5, &QAction::triggered, this, [this] { MenuItem5Click(); });
    connect(MenuItem3, &QAction::triggered, this, [this] { Timer1Timer(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    connect(TrayIconHarbolt, &QSystemTrayIcon::activated, this, [this](auto reason) {
        switch (TrayClickFor(reason)) {
        case TrayClick::Click:
            SingleClick();
            break;
        case TrayClick::DoubleClick:
            DoubleClick();
            break;
        case TrayClick::None:
            break;
        }
    });
}

void TFormTrayIcon::Timer1Timer() {
    // Start-up has not finished: the list window the poll fills does not exist yet.
    if (!NotifyList)
        return;
    Guarded([this] {
        if (ApiKey.size() >= kShortestKeyForPolling) {
            GetNotifications(ApiKey);
        } else {
            desktop_.ShowMessage("Bitte den API Key Eingeben");
            MenuItem1Click();
        }
        Timer1->SetInterval(PollIntervalMs(IntervalMinutes));
    });
}

void TFormTrayIcon::GetNotifications(const std::string& key) {
    std::string answer = Projectapi::ApiGetNotifications(key);
    if (answer == "none")
        return;
    const NotificationsAnswer notifications(std::move(answer));
    if (notifications.Count() == 0)
        return;
    BalloonHint = "Neue Nachrichten: " + std::to_string(notifications.Count());
    ShowBalloonHint();
    NotifyList->ClearRows();
    for (std::size_t i = 0; i < notifications.Count(); ++i) {
        const Notification notification = notifications.At(i);
        if (ShowEveryMessage) {
            desktop_.Pause(kPauseBeforeEachMessageMs);
            BalloonHint = TFNotyList::StripBold(notification.displayText);
            ShowBalloonHint();
        }
        NotifyList->AddRow(notification.id, notification.updatedAt, notification.displayText,
                           notification.link);
    }
    if (ui->ChkNachrichten->isChecked()) {
        BringNotifyListToFront();
        NotifyList->SetShowInTaskBarAlways();
    }
}

void TFormTrayIcon::BringNotifyListToFront() {
    NotifyList->setVisible(true);
    NotifyList->setEnabled(true);
    NotifyList->show();
    NotifyList->raise();
    NotifyList->activateWindow();
    NotifyList->SetApiKey(ApiKey);
}

void TFormTrayIcon::ShowBalloonHint() {
    const Balloon balloon{CutToUtf16Units(BalloonTitle, kBalloonTitleUnits),
                          CutToUtf16Units(BalloonHint, kBalloonTextUnits), BalloonFlags, BalloonTimeout};
    if (services_.showBalloon)
        services_.showBalloon(balloon);
    else
        TrayIconHarbolt->showMessage(Q(balloon.title), Q(balloon.text), balloon.icon, balloon.timeoutMs);
}

void TFormTrayIcon::MenuItem1Click() {
    // Start-up has not finished: there is no list window to show yet.
    if (!NotifyList)
        return;
    BringNotifyListToFront();
    NotifyList->SetVersion(AppVersion);
}

void TFormTrayIcon::MenuItem5Click() {
    OpenServiceAddress();
}

void TFormTrayIcon::OpenServiceAddress() {
    platform::OpenWebAddress(desktop_, Projectapi::ServiceBaseAddress());
}

void TFormTrayIcon::SingleClick() {
    if (!TimerDoppelClick->Enabled())
        TimerSnglClick->SetEnabled(true);
}

void TFormTrayIcon::DoubleClick() {
    TimerSnglClick->SetEnabled(false);
    TimerDoppelClick->SetEnabled(true);
    RunClickAction(ui->CheckDouble->currentIndex());
}

void TFormTrayIcon::TimerSnglClickTimer() {
    TimerSnglClick->SetEnabled(false);
    RunClickAction(ui->CheckSingle->currentIndex());
}

void TFormTrayIcon::TimerDoppelClickTimer() {
    TimerDoppelClick->SetEnabled(false);
}

void TFormTrayIcon::RunClickAction(int selectorIndex) {
    switch (selectorIndex) {
    case 0:
        MenuItem1Click();
        break;
    case 1:
        OpenServiceAddress();
        break;
    default:
        break;
    }
}
