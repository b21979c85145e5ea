#include "forms/uLoadForm.h"

#include "platform/Desktop.h"
#include "ui_uLoadForm.h"

#include <QApplication>
#include <QScreen>

namespace {
constexpr int kStep = 10;
constexpr int kLastPositionThatSteps = 90;
constexpr int kPauseAfterStepMs = 100;
} // namespace

TFormLoad::TFormLoad(QWidget* owner, platform::Desktop& desktop)
    : ReleasedWhenHidden(owner,
                         Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TFormLoad>()), desktop_(desktop) {
    ui->setupUi(this);
    setFixedSize(320, 44);
    FormCreate();
}

TFormLoad::~TFormLoad() = default;

void TFormLoad::FormCreate() {
    QCoreApplication::processEvents();
}

void TFormLoad::StepProgress() {
    const int position = ui->ProgressBar1->value();
    // From 90 the test still passes and asks for 100. At 100 the value is left alone, but the call
    // still handles events and pauses.
    if (position <= kLastPositionThatSteps)
        ui->ProgressBar1->setValue(position + kStep);
    QCoreApplication::processEvents();
    // The pause comes after the repaint so that each position stays visible a moment.
    desktop_.Pause(kPauseAfterStepMs);
}

void TFormLoad::SetZazaText(const QString& text) {
    ui->LabelZaza->setText(text);
    QCoreApplication::processEvents();
}

void TFormLoad::showEvent(QShowEvent* event) {
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}
