/*
 * Fills the upload window, shown on a RecordingDesktop, with sample content and saves two pictures
 * of it under /tmp for a person to look at; no expectation is set.
 */
#include "support/RecordingDesktop.h"
#include "windows/XMLUploader.h"
#include "platform/Timer.h"
#include <QTableWidget>
#include <QPushButton>
#include <QLabel>
#include <QApplication>
#include <gtest/gtest.h>
TEST(ZZTempShot, Grab) {
    RecordingDesktop desktop;
    TFormXMLUpload d(desktop);
    d.show();
    d.SetVersion("2.0.5");
    QApplication::processEvents();
    d.grab().save("/tmp/upload-querying.png");
    d.StringGrid1->insertRow(0);
    d.StringGrid1->setItem(0,0,new QTableWidgetItem("12"));
    d.StringGrid1->setItem(0,1,new QTableWidgetItem("Brevant GmbH"));
    d.StringGrid1->setCurrentCell(0,1);
    d.ButtonOK->setEnabled(true); d.ButtonOpen->setEnabled(true);
    d.TimerCloseStartTimer(); d.TimerCloseTimer();
    d.LabelLoading->show();
    // Pending events are handled first, so that the picture includes what the calls above posted.
    QApplication::processEvents();
    d.grab().save("/tmp/upload-closing.png");
}
