#include "shell/uTrayIcon.h"

#include "platform/DataProtection.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "ui_uTrayIcon.h"
#include "windows/uLoadForm.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <filesystem>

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

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string IntervalCaption(int minutes) {
    return std::to_string(minutes) + " Minuten";
}

} // namespace

TFormTrayIcon::TFormTrayIcon(ShellServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TFormTrayIcon>()), services_(std::move(services)), desktop_(*services_.desktop) {
    LoadCompiledResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));

    Timer1 = new platform::Timer(this, kTimer1LaidOutMs, true);
    TimerDelete = new platform::Timer(this, 20000, false);
    TimerSnglClick = new platform::Timer(this, 500, false);
    TimerDoppelClick = new platform::Timer(this, 500, false);

    BuildMenus();

    TrayIconHarbolt = new QSystemTrayIcon(QIcon(":/icons/taskvale-zaza.png"), this);
    TrayIconHarbolt->setToolTip(kTitle);
    TrayIconHarbolt->setContextMenu(IconPopupMenu);
    TrayIconHarbolt->show();

    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] { Menu1ItemHideClick(); });
    connect(ui->TInterval, &QSlider::valueChanged, this, [this] { TIntervalChange(); });

    FormCreate();
}

TFormTrayIcon::~TFormTrayIcon() = default;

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

void TFormTrayIcon::StepWithText(const std::string& text) {
    LoadForm->SetZazaText(text);
    LoadForm->StepProgress();
}

void TFormTrayIcon::Guarded(const std::function<void()>& work) {
    platform::RunReportingErrors(desktop_, work);
}

void TFormTrayIcon::FormCreate() {
    AppVersion = kVersion;
    LoadForm = new TFormLoad(this, desktop_);
    LoadForm->setWindowTitle(Q(kTitle + AppVersion));
    LoadForm->StepProgress();
    HideOnFirstShow = true;
    setWindowTitle(windowTitle() + " " + Q(AppVersion));
    KeyFromFileName = false;
    StepWithText("Open Registry");

    std::unique_ptr<platform::SettingsStore> registry = services_.openStore(StoreAccess::Read);
    if (registry->OpenKey(kSettingsKey, true)) {
        bool storedKeyFound = false;
        Guarded([&] { storedKeyFound = ReadStoredApiKey(*registry); });
        if (storedKeyFound) {
            setVisible(false);
        } else {
            LoadForm->setVisible(true);
            LoadForm->StepProgress();
            LoadApiKeyFromSettingsIni();
            // The settings page asks for the key, or shows the key that was found.
            setVisible(true);
            raise();
            activateWindow();
        }
        StepWithText("API KEY done");
        LoadStoredSettings(*registry);
        registry->CloseKey();
    }
    StepWithText("First Registry Done");

    Guarded([&] { CheckAutostart(*registry); });
    registry->CloseKey();
    registry.reset();
    StepWithText("Close Registry");

    StepWithText("Lade Anwendung");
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

void TFormTrayIcon::LoadApiKeyFromSettingsIni() {
    const std::filesystem::path iniPath =
        std::filesystem::path(services_.executablePath).parent_path() / "settings.ini";
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(iniPath, ignored))
        return;
    const platform::IniFile ini(iniPath.string());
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
        ui->TInterval->setValue(std::clamp<std::int32_t>(IntervalMinutes, ui->TInterval->minimum(),
                                                         ui->TInterval->maximum()));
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
        registry.ReadString(kAutostartValue) == services_.executablePath)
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
    Guarded([this] {
        setVisible(false);
        const std::string targetPath = services_.executablePath;
        ApiKey = ui->EAPI_Key->text().toStdString();
        IntervalMinutes = ui->TInterval->value();
        Timer1->SetInterval(IntervalMinutes * kMillisecondsPerMinute);
        ShowEveryMessage = ui->CheckBox1->isChecked();
        SaveSettings(targetPath);
    });
}

void TFormTrayIcon::SaveSettings(const std::string& targetPath) {
    std::unique_ptr<platform::SettingsStore> registry = services_.openStore(StoreAccess::Write);
    if (registry->OpenKey(kSettingsKey, true)) {
        registry->WriteBinary("API-Key", services_.protection->Protect(ApiKey));
        registry->WriteInteger("Tray_Interval", IntervalMinutes);
        registry->WriteBool("Tray_ShowEvery", ui->CheckBox1->isChecked());
        registry->WriteBool("Tray_OpenEveryUpdate", ui->ChkNachrichten->isChecked());
        registry->WriteInteger("CheckSingle", ui->CheckSingle->currentIndex());
        registry->WriteInteger("CheckDouble", ui->CheckDouble->currentIndex());
        registry->WriteString("executable", targetPath);
    }
    WriteAutostart(*registry, targetPath);
    registry->CloseKey();
}

void TFormTrayIcon::WriteAutostart(platform::SettingsStore& registry, const std::string& targetPath) {
    registry.OpenKeyReadOnly(kAutostartKey);
    if (ui->CheckBox2->isChecked()) {
        if (registry.OpenKey(kAutostartKey, true))
            registry.WriteString(kAutostartValue, targetPath);
    } else if (registry.ValueExists(kAutostartValue)) {
        try {
            if (registry.OpenKey(kAutostartKey, true))
                registry.DeleteValue(kAutostartValue);
        } catch (const std::exception&) {
            // A stale autostart entry that cannot be removed is not worth an error report.
        }
    }
}

void TFormTrayIcon::OpenMenu() {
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
    // Owned windows go first, the last created first.
    delete LoadForm.data();
    TrayIconHarbolt->hide();
    event->accept();
    desktop_.Terminate();
}
