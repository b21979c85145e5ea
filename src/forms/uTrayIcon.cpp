#include "forms/uTrayIcon.h"

#include "forms/LockedSliderStyle.h"
#include "settings/SettingsTable.h"
#include "ui_uTrayIcon.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyleFactory>
#include <algorithm>
#include <array>

// The icon and the layouts are compiled into the application library; a static library needs
// its resources registered by hand, outside any namespace.
static void LoadCompiledResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)loaded;
}

namespace {

QString IntervalCaption(int minutes) {
    return TFormTrayIcon::tr("%1 Minuten").arg(minutes);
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

// The label names the box for assistive technology (its buddy); the box's text field and
// drop-down list, which the keyboard reaches as well, carry the label's text.
void NameInnerPartsAfterLabel(QComboBox* box, const QLabel* label) {
    box->lineEdit()->setAccessibleName(label->text());
    box->view()->setAccessibleName(label->text());
}

// A stored entry outside the boxes' items leaves the box as it is; -1 chooses none.
void ChooseStoredEntry(QComboBox* box, settings::Setting setting, const std::optional<std::int32_t>& entry) {
    const settings::NumberSetting& entries = settings::NumberOf(setting);
    if (entry && *entry >= entries.min && *entry <= entries.max)
        box->setCurrentIndex(*entry);
}

} // namespace

TFormTrayIcon::TFormTrayIcon(QWidget* parent)
    : ReleasedWhenHidden(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TFormTrayIcon>()) {
    LoadCompiledResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(":/icons/taskvale-zaza.png"));
    BuildMenuBar();
    const settings::NumberSetting& interval = settings::NumberOf(settings::Setting::Interval);
    ui->TInterval->setRange(interval.min, interval.max);
    Show(settings::Defaults());
    RememberShown();

    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] { Menu1ItemHideClick(); });
    connect(ui->TInterval, &QSlider::valueChanged, this, [this] { TIntervalChange(); });
    ChooseItemByTypedText(ui->CheckSingle);
    ChooseItemByTypedText(ui->CheckDouble);
    NameInnerPartsAfterLabel(ui->CheckSingle, ui->LabelSingle);
    NameInnerPartsAfterLabel(ui->CheckDouble, ui->LabelDouble);
}

TFormTrayIcon::~TFormTrayIcon() = default;

void TFormTrayIcon::BuildMenuBar() {
    MenuItem4 = menuBar()->addMenu(tr("&Datei")); // Alt+D
    MenuItem4->setObjectName("MenuItem4");
    MenuItemDiagnose = MenuItem4->addAction(tr("Diagnose speichern…"));
    MenuItemDiagnose->setObjectName("MenuItemDiagnose");
    Menu1ItemBeenden = MenuItem4->addAction(tr("Beenden"));
    Menu1ItemBeenden->setObjectName("Menu1ItemBeenden");
    Menu1ItemBeenden->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    Menu1ItemBeenden->setShortcutContext(Qt::WindowShortcut);
    addAction(Menu1ItemBeenden);
    Menu1ItemHide = menuBar()->addAction(tr("Hide"));
    Menu1ItemHide->setObjectName("Menu1ItemHide");

    connect(Menu1ItemBeenden, &QAction::triggered, this, &TFormTrayIcon::QuitRequested);
    connect(MenuItemDiagnose, &QAction::triggered, this, &TFormTrayIcon::DiagnosticsRequested);
    connect(Menu1ItemHide, &QAction::triggered, this, [this] { Menu1ItemHideClick(); });
}

void TFormTrayIcon::UseContextMenu(QMenu* menu) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(mapToGlobal(at)); });
}

void TFormTrayIcon::Menu1ItemHideClick() {
    emit SaveRequested();
}

void TFormTrayIcon::TIntervalChange() {
    const int position = ui->TInterval->value();
    if (ui->TInterval->isEnabled()) // a fixed interval's tooltip says who fixed it
        ui->TInterval->setToolTip(QString::number(position));
    ui->LaInterval->setText(IntervalCaption(position));
}

void TFormTrayIcon::SetHideOnFirstShow() {
    HideOnFirstShow = true;
}

void TFormTrayIcon::FormShow() {
    if (HideOnFirstShow) {
        HideOnFirstShow = false;
        hide();
    }
}

void TFormTrayIcon::setVisible(bool visible) {
    // In a start-up that found its key the first show is the program's own, and the window
    // stays in the tray.
    if (visible && HideOnFirstShow) {
        FormShow();
        return;
    }
    if (visible && !isVisible()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
        RememberShown();
    }
    QMainWindow::setVisible(visible);
}

void TFormTrayIcon::ShowPage() {
    setVisible(true);
    show();
    raise();
    activateWindow();
    // Not where the focus was when the page was left: typing and Escape go to the page.
    ui->EAPI_Key->setFocus(Qt::ActiveWindowFocusReason);
}

void TFormTrayIcon::Show(const SettingsToSave& values) {
    ui->EAPI_Key->setText(QString::fromStdString(values.apiKey));
    ui->TInterval->setValue(values.interval);
    ui->CheckBox1->setChecked(values.showEvery);
    ui->ChkNurNeue->setChecked(values.onlyNew);
    ui->CheckBox2->setChecked(values.autostart);
    ui->ChkNachrichten->setChecked(values.openEveryUpdate);
    ui->CheckSingle->setCurrentIndex(values.checkSingle);
    ui->CheckDouble->setCurrentIndex(values.checkDouble);
}

void TFormTrayIcon::RememberShown() {
    shown_.values = Entered();
    shown_.singleText = ui->CheckSingle->currentText();
    shown_.doubleText = ui->CheckDouble->currentText();
}

void TFormTrayIcon::LeaveUnsaved() {
    Show(shown_.values);
    ui->CheckSingle->setEditText(shown_.singleText);
    ui->CheckDouble->setEditText(shown_.doubleText);
    hide();
}

void TFormTrayIcon::ShowApiKey(const std::string& key) {
    ui->EAPI_Key->setText(QString::fromStdString(key));
    shown_.values.apiKey = key;
}

void TFormTrayIcon::ShowStoredSettings(const StoredSettings& stored) {
    if (stored.interval) {
        ui->TInterval->setValue(
            std::clamp<std::int32_t>(*stored.interval, ui->TInterval->minimum(), ui->TInterval->maximum()));
        ui->LaInterval->setText(IntervalCaption(ui->TInterval->value()));
    }
    if (stored.showEvery)
        ui->CheckBox1->setChecked(*stored.showEvery);
    if (stored.onlyNew)
        ui->ChkNurNeue->setChecked(*stored.onlyNew);
    if (stored.openEveryUpdate)
        ui->ChkNachrichten->setChecked(*stored.openEveryUpdate);
    ChooseStoredEntry(ui->CheckSingle, settings::Setting::CheckSingle, stored.checkSingle);
    ChooseStoredEntry(ui->CheckDouble, settings::Setting::CheckDouble, stored.checkDouble);
    // The key shown is the one the program put there, not what may have been typed meanwhile.
    const std::string key = shown_.values.apiKey;
    RememberShown();
    shown_.values.apiKey = key;
}

void TFormTrayIcon::CheckAutostart() {
    ui->CheckBox2->setChecked(true);
    shown_.values.autostart = true;
}

void TFormTrayIcon::SetAutostart(bool checked) {
    ui->CheckBox2->setChecked(checked);
}

void TFormTrayIcon::ShowFixedSettings(const StoredSettings& fixed) {
    ShowStoredSettings(fixed);
    if (fixed.autostart)
        ui->CheckBox2->setChecked(*fixed.autostart);
    const QString byIt = tr("Diese Einstellung hat Ihre IT-Abteilung festgelegt.");
    using settings::Setting;
    // The labels beside a fixed control are greyed with it, so that the row reads as locked in
    // every style.
    const struct {
        Setting setting;
        QWidget* control;
        std::array<QWidget*, 2> labels;
    } controls[] = {
        {Setting::Interval, ui->TInterval, {ui->LInterval, ui->LaInterval}},
        {Setting::ShowEvery, ui->CheckBox1, {}},
        {Setting::OnlyNew, ui->ChkNurNeue, {}},
        {Setting::OpenEveryUpdate, ui->ChkNachrichten, {}},
        {Setting::CheckSingle, ui->CheckSingle, {ui->LabelSingle}},
        {Setting::CheckDouble, ui->CheckDouble, {ui->LabelDouble}},
        {Setting::Autostart, ui->CheckBox2, {}},
    };
    for (const auto& [setting, control, labels] : controls) {
        if (!settings::Holds(fixed, settings::RowOf(setting)))
            continue;
        control->setEnabled(false);
        control->setToolTip(byIt);
        for (QWidget* label : labels)
            if (label) {
                label->setEnabled(false);
                label->setToolTip(byIt);
            }
    }
    if (fixed.interval) {
        auto* locked = new LockedSliderStyle(QStyleFactory::create(ui->TInterval->style()->name()));
        locked->setParent(ui->TInterval);
        ui->TInterval->setStyle(locked);
    }
    // A fixed "no action" names itself instead of leaving an empty box.
    if (fixed.checkSingle == -1) {
        ui->CheckSingle->setEditText(tr("Keine Aktion"));
        shown_.singleText = ui->CheckSingle->currentText();
    }
    if (fixed.checkDouble == -1) {
        ui->CheckDouble->setEditText(tr("Keine Aktion"));
        shown_.doubleText = ui->CheckDouble->currentText();
    }
}

SettingsToSave TFormTrayIcon::Entered() const {
    SettingsToSave entered;
    entered.apiKey = ui->EAPI_Key->text().toStdString();
    entered.interval = ui->TInterval->value();
    entered.showEvery = ui->CheckBox1->isChecked();
    entered.onlyNew = ui->ChkNurNeue->isChecked();
    entered.openEveryUpdate = ui->ChkNachrichten->isChecked();
    entered.checkSingle = ui->CheckSingle->currentIndex();
    entered.checkDouble = ui->CheckDouble->currentIndex();
    entered.autostart = ui->CheckBox2->isChecked();
    return entered;
}

bool TFormTrayIcon::OpensListAfterUpdate() const {
    return ui->ChkNachrichten->isChecked();
}

int TFormTrayIcon::SingleClickEntry() const {
    return ui->CheckSingle->currentIndex();
}

int TFormTrayIcon::DoubleClickEntry() const {
    return ui->CheckDouble->currentIndex();
}

// The system's close (Alt+F4, the taskbar's "close") and Escape leave the page without saving;
// the program goes on in the tray. "Beenden" ends it.
void TFormTrayIcon::closeEvent(QCloseEvent* event) {
    event->ignore();
    LeaveUnsaved();
}

void TFormTrayIcon::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        LeaveUnsaved();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
