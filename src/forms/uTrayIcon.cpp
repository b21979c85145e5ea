#include "forms/uTrayIcon.h"

#include "forms/LockedSliderStyle.h"
#include "forms/SettingsValues.h"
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
void ChooseStoredEntry(QComboBox* box, const std::optional<std::int32_t>& entry) {
    if (entry && *entry >= -1 && *entry <= 1)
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

void TFormTrayIcon::RememberShown() {
    const SettingsToSave now = Entered();
    shown_.apiKey = now.apiKey;
    shown_.interval = now.interval;
    shown_.showEvery = now.showEvery;
    shown_.onlyNew = now.onlyNew;
    shown_.autostart = now.autostart;
    shown_.openEveryUpdate = now.openEveryUpdate;
    shown_.checkSingle = now.checkSingle;
    shown_.checkDouble = now.checkDouble;
    shown_.singleText = ui->CheckSingle->currentText();
    shown_.doubleText = ui->CheckDouble->currentText();
}

void TFormTrayIcon::LeaveUnsaved() {
    ui->EAPI_Key->setText(QString::fromStdString(shown_.apiKey));
    ui->TInterval->setValue(shown_.interval);
    ui->CheckBox1->setChecked(shown_.showEvery);
    ui->ChkNurNeue->setChecked(shown_.onlyNew);
    ui->CheckBox2->setChecked(shown_.autostart);
    ui->ChkNachrichten->setChecked(shown_.openEveryUpdate);
    ui->CheckSingle->setCurrentIndex(shown_.checkSingle);
    ui->CheckSingle->setEditText(shown_.singleText);
    ui->CheckDouble->setCurrentIndex(shown_.checkDouble);
    ui->CheckDouble->setEditText(shown_.doubleText);
    hide();
}

void TFormTrayIcon::ShowApiKey(const std::string& key) {
    ui->EAPI_Key->setText(QString::fromStdString(key));
    shown_.apiKey = key;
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
    ChooseStoredEntry(ui->CheckSingle, stored.checkSingle);
    ChooseStoredEntry(ui->CheckDouble, stored.checkDouble);
    // The key shown is the one the program put there, not what may have been typed meanwhile.
    const std::string key = shown_.apiKey;
    RememberShown();
    shown_.apiKey = key;
}

void TFormTrayIcon::CheckAutostart() {
    ui->CheckBox2->setChecked(true);
    shown_.autostart = true;
}

void TFormTrayIcon::SetAutostart(bool checked) {
    ui->CheckBox2->setChecked(checked);
}

void TFormTrayIcon::ShowFixedSettings(const AdministeredValues& fixed) {
    ShowStoredSettings(fixed.settings);
    if (fixed.autostart)
        ui->CheckBox2->setChecked(*fixed.autostart);
    const QString byIt = tr("Diese Einstellung hat Ihre IT-Abteilung festgelegt.");
    // The labels beside a fixed control are greyed with it, so that the row reads as locked in
    // every style.
    const auto fix = [&](QWidget* control, bool isFixed, std::initializer_list<QWidget*> labels = {}) {
        if (!isFixed)
            return;
        control->setEnabled(false);
        control->setToolTip(byIt);
        for (QWidget* label : labels) {
            label->setEnabled(false);
            label->setToolTip(byIt);
        }
    };
    fix(ui->TInterval, fixed.settings.interval.has_value(), {ui->LInterval, ui->LaInterval});
    fix(ui->CheckBox1, fixed.settings.showEvery.has_value());
    fix(ui->ChkNurNeue, fixed.settings.onlyNew.has_value());
    fix(ui->ChkNachrichten, fixed.settings.openEveryUpdate.has_value());
    fix(ui->CheckSingle, fixed.settings.checkSingle.has_value(), {ui->LabelSingle});
    fix(ui->CheckDouble, fixed.settings.checkDouble.has_value(), {ui->LabelDouble});
    fix(ui->CheckBox2, fixed.autostart.has_value());
    if (fixed.settings.interval) {
        auto* locked = new LockedSliderStyle(QStyleFactory::create(ui->TInterval->style()->name()));
        locked->setParent(ui->TInterval);
        ui->TInterval->setStyle(locked);
    }
    // A fixed "no action" names itself instead of leaving an empty box.
    if (fixed.settings.checkSingle == -1) {
        ui->CheckSingle->setEditText(tr("Keine Aktion"));
        shown_.singleText = ui->CheckSingle->currentText();
    }
    if (fixed.settings.checkDouble == -1) {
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
