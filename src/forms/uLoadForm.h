#pragma once

#include "forms/ReleasedWhenHidden.h"

#include <QWidget>
#include <memory>
#include <string>

namespace Ui {
class TFormLoad;
}
namespace platform {
class Desktop;
}

// The small window that shows start-up's progress: one line of text above a bar.
// Both operations let the message loop run once so the screen keeps up while start-up
// works on the GUI thread.
class TFormLoad : public ReleasedWhenHidden<QWidget> {
public:
    TFormLoad(QWidget* owner, platform::Desktop& desktop);
    ~TFormLoad() override;

    void StepProgress();
    void SetZazaText(const QString& text);

private:
    void FormCreate();
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<Ui::TFormLoad> ui;
    platform::Desktop& desktop_;
};
